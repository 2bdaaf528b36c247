#pragma once

// Planar contours -> boundary loops and triangles (GLU tessellator) -> VRML
// coordinate and index lists of a prism. Knows nothing of IDF.

#include <deque>
#include <functional>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vrml_layer_options.h"

class GLUtesselator;

namespace vrml_layer_detail {
class FAST_TESS;
}  // namespace vrml_layer_detail

struct LAYER_VERTEX {
    double x = 0.0;
    double y = 0.0;
    int id = 0;
    int outIndex = -1;
    bool plated = false;
};

struct LAYER_TRIPLET {
    int i1 = 0;
    int i2 = 0;
    int i3 = 0;

    LAYER_TRIPLET() = default;
    LAYER_TRIPLET(int a, int b, int c) : i1(a), i2(b), i3(c) {}
};

class VRML_LAYER {
public:
    // No circle or arc is ever divided into more sides than this, so an absurd
    // radius cannot make the layer allocate without bound.
    static constexpr int MAX_SIDES = 65536;

    // Layers with fewer contours (of 3 or more vertices) than this always take
    // the three GLU passes, so every ordinary board keeps that exact output.
    static constexpr int FAST_PATH_MIN_CONTOURS = 1000;
    // The fast path cuts the region into tiles of about this many vertices.
    static constexpr int FAST_PATH_TILE_VERTICES = 1000;
    // The layer's mode and threads, read by each Tesselate and write; the thread
    // count is kept within 1 .. LAYER_OPTIONS::MAX_THREADS. Clear keeps them.
    void SetOptions(const LAYER_OPTIONS& aOptions);
    const LAYER_OPTIONS& GetOptions() const { return options; }

    // Per layer: contour count from which the fast path is tried, and the
    // tile size it aims at (tests force small layers through it).
    void SetFastPath(int aMinContours, int aTileVertices = FAST_PATH_TILE_VERTICES);
    // The last Tesselate produced its results on the fast path.
    bool UsedFastPath() const { return usedFastPath; }
    // Why the last Tesselate of a layer large enough for the fast path went to the
    // three passes after all, in words; empty when it did not.
    const std::string& GetFastPathFallback() const { return fastPathFallback; }
    // Called once with that reason, before the three passes start (on a large
    // board they take minutes).
    void SetFastPathNotice(std::function<void(const std::string&)> aNotice) {
        fastPathNotice = std::move(aNotice);
    }

    VRML_LAYER();
    virtual ~VRML_LAYER();

    VRML_LAYER(const VRML_LAYER&) = delete;
    VRML_LAYER& operator=(const VRML_LAYER&) = delete;

    // Points of a contour closer than aDistance are merged before tessellation, so that no two
    // vertices a writer cannot tell apart (its resolution) stand for one corner; they are
    // merged below the length at which a triangle counts as degenerate in any case.
    void SetMergeDistance(double aDistance) { mergeDistance = aDistance; }

    void GetArcLimits(int& aMaxSeg, double& aMinLength, double& aMaxLength) const;
    bool SetArcLimits(int aMaxSeg, double aMinLength, double aMaxLength);

    int StartContour(bool aPlated = false);
    bool AddVertex(int aContour, double aXpos, double aYpos);
    bool AppendArc(double aCenterX, double aCenterY, double aRadius, double aStartAngle,
                   double aAngle, int aContour);
    bool AppendCircle(double aXpos, double aYpos, double aRadius, int aContour,
                      bool aHoleFlag = false);
    bool AddCircle(double aXpos, double aYpos, double aRadius, bool aHoleFlag = false,
                   bool aPlatedHole = false);
    bool EnsureWinding(int aContour, bool aHoleFlag);

    void Clear();
    const std::string& GetError() const { return error; }

    // Throws bad_alloc when memory runs out, in GLU as in the layer.
    bool Tesselate(VRML_LAYER* holes = nullptr, bool aHolesOnly = false);
    int Import(int aStart, GLUtesselator* aTess);
    LAYER_VERTEX* GetVertexByIndex(int aPointIndex);

    bool Write3DVertices(double aTopZ, double aBottomZ, std::ostream& aOutFile, int aPrecision);
    bool WritePrismIndices(std::ostream& aOutFile, bool aIncludePlatedHoles);
    bool WriteVertices(double aZcoord, std::ostream& aOutFile, int aPrecision);
    bool WriteIndices(bool aTopFlag, std::ostream& aOutFile);

    // GLU hands its callbacks to these (the polygon data is the layer).
    void tessBegin(unsigned int aPrimKind);
    void tessVertex(LAYER_VERTEX* aVertex);
    void tessEnd();
    void tessError(unsigned int aErrorID);
    void tessCombine(const double aCoords[3], LAYER_VERTEX* aVertexData[4], const float aWeights[4],
                     LAYER_VERTEX** aOutData);
    void RecordTessError(unsigned int aErrorID);

    // The prism of the last tessellation as numbers, for writers of binary meshes: the output
    // vertices (each stands once at the top and once, aCount = their number further on, at the
    // bottom), and the triangles of the faces and walls, handed to aTriangle one by one in the
    // order and orientation the 3D writers list them. False (with the error set) where
    // Write3DVertices or WritePrismIndices would fail.
    bool GetOutputPoints(std::vector<const LAYER_VERTEX*>& aPoints);
    std::size_t CountPrismTriangles(bool aIncludePlatedHoles);
    bool ForEachPrismTriangle(bool aIncludePlatedHoles,
                              const std::function<void(int, int, int)>& aTriangle);

    // Read-only views of the collected contours and of the results.
    int GetContourCount() const { return static_cast<int>(contours.size()); }
    // The contour's vertex ids as a list: a copy, refreshed on every call.
    const std::list<int>* GetContour(int aContour) const;
    // The stored signed-area sum of a contour (see AddVertex); 0 when out of range.
    double GetContourArea(int aContour) const;
    int GetVertexCount() const { return nextVertexId; }
    int GetExtraVertexCount() const { return static_cast<int>(extraVertices.size()); }
    int GetOutputVertexCount() const { return static_cast<int>(ordmap.size()); }
    const std::vector<int>& GetOrdmap() const { return ordmap; }
    const std::vector<LAYER_TRIPLET>& GetTriangles() const { return triangleList; }
    int GetOutlineCount() const { return static_cast<int>(outlines.size()); }
    const std::vector<std::unique_ptr<std::vector<int>>>& GetOutlines() const { return outlines; }
    const std::vector<bool>& GetOutlineSolid() const { return outlineSolid; }
    // The vertex written at output index aOutIndex, or nullptr.
    LAYER_VERTEX* GetOutputVertex(int aOutIndex);

private:
    int calcArcSides(double aRadius, double aAngle) const;
    int calcCircleSides(double aRadius) const;
    // cos and sin of the corners of a circle of aSides sides, from angle 0.
    const std::vector<std::pair<double, double>>& unitCircle(int aSides);
    bool tesselate(VRML_LAYER* holes, bool aHolesOnly);
    // The steps of tesselate: each contour's area closed once, which kinds the layer has, the
    // one pass of a holes-only layer, and the three passes: the solids' merged boundary, that
    // boundary minus the holes, the triangles of what is left.
    void closeContourAreas();
    // Drops every point closer than sqrt(aLimit) to the point kept before it (and, at the end,
    // to the first); true when any was dropped.
    bool mergeNearPoints(std::vector<int>& aContour, double aLimit) const;
    void findContourKinds(bool& aHaveHoles, bool& aHaveSolids) const;
    int countActiveContours() const;
    bool tesselateHoles(bool aHaveHoles);
    bool mergeSolids(const std::vector<char>& aRepeated);
    bool subtractHoles(VRML_LAYER* holes, const std::vector<char>& aRepeated);
    bool triangulate(VRML_LAYER* holes);
    // True when the fast path made the results; false (no results, and the
    // reason in fastPathFallback) when one of its preconditions failed or
    // memory ran out.
    bool tesselateFast();
    // Its steps (vrml_layer_fast.cpp): the contours in, the results out.
    bool loadFastContours(vrml_layer_detail::FAST_TESS& aFast);
    int outputIndexOf(LAYER_VERTEX* v);
    void takeFastOutlines(const vrml_layer_detail::FAST_TESS& aFast);
    void takeFastTriangles(vrml_layer_detail::FAST_TESS& aFast);
    bool pushOutline(VRML_LAYER* holes);
    // Which contours repeat an earlier one vertex for vertex, and are left out of the passes.
    std::vector<char> repeatedContours() const;
    bool pushContours(bool holes, const std::vector<char>& aRepeated);
    // After GLU (or a callback) ran out of memory: the tessellator is never called again.
    bool tessLost();
    LAYER_VERTEX* getVertexByIndex(int aPointIndex, VRML_LAYER* holes);
    void DropResults();
    bool lookupOutputVertices(std::vector<const LAYER_VERTEX*>& aPoints);
    // The walls of result loop aLoop are part of the prism.
    bool hasWalls(std::size_t aLoop, bool aIncludePlatedHoles);
    void endPrimitive();
    void processLineLoop();
    // Where the region touches itself in a point, each wedge gets its own copy of
    // the vertex, so that no wall edge is used twice in one direction.
    bool splitPinches();
    // Its steps (vrml_layer_pinch.cpp), on the boundary loops as linked nodes.
    struct PINCH_WORK;
    bool countPasses(std::vector<int>& aUses) const;
    void linkPinchNodes(PINCH_WORK& aWork);
    void collectPinches(PINCH_WORK& aWork) const;
    bool threadPinch(PINCH_WORK& aWork, int aIndex);
    bool copyPinchedVertices(PINCH_WORK& aWork);
    void relinkOutlines(PINCH_WORK& aWork);
    bool assignPinchedCorners(const PINCH_WORK& aWork);
    void addTriplet(LAYER_VERTEX* p0, LAYER_VERTEX* p1, LAYER_VERTEX* p2);
    bool badContour(int aContour) const;
    // The vertex at (aX, aY), numbered next, at the end of aContour; on failure to store
    // it, the contour is left as it was.
    void pushVertex(std::vector<int>& aContour, double aX, double aY, bool aPlated);
    void abortPolygon();

    bool fault = false;
    // Memory ran out inside a pass; Tesselate then throws bad_alloc.
    bool outOfMemory = false;
    int maxArcSides = 48;
    double minSideLength = 0.1;
    double maxSideLength = 0.5;
    bool fixed = false;
    int nextVertexId = 0;
    int nextOutIndex = 0;
    // A deque keeps every vertex where it was made, without a heap block each.
    std::deque<LAYER_VERTEX> vertices;
    // Plain vectors: one heap block per contour, not one per vertex.
    std::vector<std::vector<int>> contours;
    mutable std::vector<std::unique_ptr<std::list<int>>> contourViews;
    std::vector<bool> contourPlated;
    std::vector<bool> outlineSolid;
    std::vector<double> contourAreas;
    std::vector<LAYER_TRIPLET> triangleList;
    std::vector<std::unique_ptr<std::vector<int>>> outlines;
    std::vector<int> ordmap;
    std::string error;
    int holesVertexCount = 0;
    int nextExtraId = 0;
    std::vector<std::unique_ptr<LAYER_VERTEX>> extraVertices;
    std::vector<LAYER_VERTEX*> primVertices;
    VRML_LAYER* holesLayer = nullptr;
    GLUtesselator* tess = nullptr;
    unsigned int primKind = 0;
    // Set while an interrupted polygon is being closed: its output is ignored.
    bool discarding = false;
    double mergeDistance = 0.0;
    LAYER_OPTIONS options;
    int fastMinContours = FAST_PATH_MIN_CONTOURS;
    int fastTileVertices = FAST_PATH_TILE_VERTICES;
    bool usedFastPath = false;
    std::string fastPathFallback;
    std::function<void(const std::string&)> fastPathNotice;
    std::map<int, std::vector<std::pair<double, double>>> unitCircles;
};
