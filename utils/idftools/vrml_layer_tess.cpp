// The three-pass GLU tessellation of a layer and the triangles and loops it leaves; apart from
// the contours (vrml_layer.cpp), which are built and checked without GLU.

#include <GL/glu.h>

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "plane_geometry.h"
#include "vrml_layer.h"
#include "vrml_layer_internal.h"

namespace {

void GLAPIENTRY vlBegin(GLenum aType, void* aLayer) {
    static_cast<VRML_LAYER*>(aLayer)->tessBegin(aType);
}

void GLAPIENTRY vlVertex(void* aVertex, void* aLayer) {
    static_cast<VRML_LAYER*>(aLayer)->tessVertex(static_cast<LAYER_VERTEX*>(aVertex));
}

void GLAPIENTRY vlEnd(void* aLayer) {
    static_cast<VRML_LAYER*>(aLayer)->tessEnd();
}

void GLAPIENTRY vlError(GLenum aErrorID, void* aLayer) {
    static_cast<VRML_LAYER*>(aLayer)->tessError(aErrorID);
}

void GLAPIENTRY vlCombine(GLdouble aCoords[3], void* aVertexData[4], GLfloat aWeights[4],
                          void** aOutData, void* aLayer) {
    LAYER_VERTEX* sources[4];

    for (int i = 0; i < 4; ++i) sources[i] = static_cast<LAYER_VERTEX*>(aVertexData[i]);

    LAYER_VERTEX* out = nullptr;
    static_cast<VRML_LAYER*>(aLayer)->tessCombine(aCoords, sources, aWeights, &out);
    *aOutData = out;
}

}  // namespace

VRML_LAYER::VRML_LAYER() {
    // The winding rule is set by each tessellation.
    tess = vrml_layer_detail::NewTessellator(vlBegin, vlVertex, vlEnd, vlError, vlCombine);
}

VRML_LAYER::~VRML_LAYER() {
    if (tess) gluDeleteTess(tess);
}

bool VRML_LAYER::Tesselate(VRML_LAYER* holes, bool aHolesOnly) {
    bool done = false;

    try {
        done = tesselate(holes, aHolesOnly);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }

    if (outOfMemory) {
        // A shape cut short by a lack of memory is no shape: the run cannot go on as if the
        // layer were merely empty.
        DropResults();
        error = "Tesselate(): out of memory";
        throw std::bad_alloc();
    }

    if (done) return true;

    // Partial results (the boundary of an earlier pass, or loops without
    // faces) would be written as a plausible but wrong shape; without them
    // the writers refuse, and the failure shows.
    std::string reason = error;
    DropResults();
    error = reason;
    return false;
}

bool VRML_LAYER::tesselate(VRML_LAYER* holes, bool aHolesOnly) {
    outOfMemory = false;

    // One abandoned after a lack of memory is replaced.
    if (!tess)
        tess = vrml_layer_detail::NewTessellator(vlBegin, vlVertex, vlEnd, vlError, vlCombine);

    if (!tess) {
        error = "Tesselate(): GLU tesselator was not initialized";
        return false;
    }

    holesLayer = holes;
    fault = false;
    fastPathFallback.clear();

    gluTessProperty(tess, GLU_TESS_WINDING_RULE,
                    aHolesOnly ? GLU_TESS_WINDING_NEGATIVE : GLU_TESS_WINDING_POSITIVE);

    if (contours.empty() || vertices.size() < 3) {
        error = "Tesselate(): not enough vertices";
        return false;
    }

    closeContourAreas();

    bool haveHoles = false;
    bool haveSolids = false;
    findContourKinds(haveHoles, haveSolids);

    DropResults();
    gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, GL_TRUE);
    holesVertexCount = holes ? holes->nextVertexId : 0;
    nextExtraId = holesVertexCount + nextVertexId;

    if (aHolesOnly) return tesselateHoles(haveHoles);

    if (!haveSolids) {
        error = "tesselate(): no solid contours";
        return false;
    }

    if (!holes && options.mode == TESS_AUTO) {
        if (countActiveContours() >= fastMinContours) {
            if (tesselateFast()) return splitPinches();

            if (fastPathNotice) fastPathNotice(fastPathFallback);
        }

        // Whatever stopped the fast path, the passes below start from nothing.
        DropResults();
        nextExtraId = nextVertexId;
    }

    const std::vector<char> repeated = repeatedContours();
    return mergeSolids(repeated) && subtractHoles(holes, repeated) && triangulate(holes) &&
           splitPinches();
}

void VRML_LAYER::closeContourAreas() {
    if (fixed) return;

    const double limit =
        std::max(vrml_layer_detail::DegenerateLimit(minSideLength), mergeDistance * mergeDistance);

    // The shoelace sums stop at each contour's last vertex; the closing edge is added once.
    for (size_t i = 0; i < contours.size(); ++i) {
        std::vector<int>& contour = contours[i];

        if (mergeNearPoints(contour, limit)) {
            double area = 0.0;

            for (size_t k = 1; k < contour.size(); ++k) {
                const LAYER_VERTEX& a = vertices[contour[k - 1]];
                const LAYER_VERTEX& b = vertices[contour[k]];
                area += plane::SideTerm(a, b);
            }

            contourAreas[i] = area;
        }

        if (contour.size() < 3) continue;

        const LAYER_VERTEX& first = vertices[contour.front()];
        const LAYER_VERTEX& last = vertices[contour.back()];
        contourAreas[i] += plane::SideTerm(last, first);
    }

    fixed = true;
}

bool VRML_LAYER::mergeNearPoints(std::vector<int>& aContour, double aLimit) const {
    // Two points closer than this are one: the faces would drop the triangle that has both as
    // corners (addTriplet) while the walls kept the side between them, and the solid would be
    // open. A point repeated anywhere (at an arc's start, at the loop's end) is the same case.
    const auto near = [&](int a, int b) {
        const double dx = vertices[a].x - vertices[b].x;
        const double dy = vertices[a].y - vertices[b].y;
        return dx * dx + dy * dy < aLimit;
    };

    size_t kept = 0;

    for (size_t k = 0; k < aContour.size(); ++k) {
        if (kept > 0 && near(aContour[k], aContour[kept - 1])) continue;

        aContour[kept++] = aContour[k];
    }

    while (kept > 1 && near(aContour[kept - 1], aContour[0])) --kept;

    if (kept == aContour.size()) return false;

    aContour.resize(kept);
    return true;
}

void VRML_LAYER::findContourKinds(bool& aHaveHoles, bool& aHaveSolids) const {
    for (size_t i = 0; i < contours.size(); ++i) {
        if (contours[i].size() < 3) continue;

        if (contourAreas[i] > 0.0)
            aHaveHoles = true;
        else
            aHaveSolids = true;
    }
}

int VRML_LAYER::countActiveContours() const {
    int active = 0;

    for (const auto& contour : contours) {
        if (contour.size() >= 3) ++active;
    }

    return active;
}

bool VRML_LAYER::tesselateHoles(bool aHaveHoles) {
    if (!aHaveHoles) {
        error = "tesselate(): no hole contours";
        return false;
    }

    gluTessBeginPolygon(tess, this);
    holesLayer = nullptr;
    holesVertexCount = 0;
    nextExtraId = nextVertexId;

    if (!pushContours(true, repeatedContours())) return false;

    gluTessEndPolygon(tess);
    return !tessLost() && !fault;
}

bool VRML_LAYER::mergeSolids(const std::vector<char>& aRepeated) {
    gluTessBeginPolygon(tess, this);

    if (!pushContours(false, aRepeated)) return false;

    gluTessEndPolygon(tess);

    if (tessLost() || fault) return false;

    if (outlines.empty()) {
        error = "tesselate(): no points in result";
        return false;
    }

    return true;
}

bool VRML_LAYER::subtractHoles(VRML_LAYER* holes, const std::vector<char>& aRepeated) {
    gluTessBeginPolygon(tess, this);

    if (!pushOutline(nullptr)) {
        abortPolygon();
        return false;
    }

    if (!pushContours(true, aRepeated)) return false;

    if (holes && holes->nextVertexId > 0) {
        if (holes->Import(nextVertexId, tess) < 0) {
            error = "Tesselate():FAILED: " + holes->GetError();
            abortPolygon();
            return false;
        }
    }

    if (fault) {
        abortPolygon();
        return false;
    }

    // The pass-1 loops were consumed above; the final loops replace them and
    // start the output numbering afresh.
    outlines.clear();
    ordmap.clear();
    nextOutIndex = 0;

    for (auto& v : vertices) v.outIndex = -1;
    for (auto& v : extraVertices) v->outIndex = -1;

    outlineSolid.clear();
    gluTessEndPolygon(tess);
    return !tessLost();
}

bool VRML_LAYER::triangulate(VRML_LAYER* holes) {
    gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
    gluTessBeginPolygon(tess, this);

    if (!pushOutline(holes)) {
        abortPolygon();
        return false;
    }

    gluTessEndPolygon(tess);
    return !tessLost() && !fault;
}

bool VRML_LAYER::tessLost() {
    if (!outOfMemory) return false;

    // Not deleted either: that walks the broken mesh. The run ends anyway.
    tess = nullptr;
    return true;
}

void VRML_LAYER::abortPolygon() {
    if (tessLost()) return;

    // Closing the polygon returns GLU to its idle state; whatever it reports
    // meanwhile (missing end of contour, partial output) is not ours to keep.
    bool wasFault = fault;
    discarding = true;
    gluTessEndPolygon(tess);
    discarding = false;
    fault = wasFault;
}

std::vector<char> VRML_LAYER::repeatedContours() const {
    // A drill repeated at the same place: the copy takes nothing more away, but two coincident
    // large circles can keep GLU's sweep busy for hours.
    return vrml_layer_detail::RepeatedLoops(
        contours.size(), [&](size_t k) { return contours[k].size(); },
        [&](size_t k, size_t i) -> const LAYER_VERTEX& { return vertices[contours[k][i]]; },
        [&](size_t k) { return contourAreas[k] > 0.0; });
}

bool VRML_LAYER::pushContours(bool holes, const std::vector<char>& aRepeated) {
    for (size_t i = 0; i < contours.size(); ++i) {
        const std::vector<int>& contour = contours[i];

        if (contour.size() < 3 || aRepeated[i]) continue;
        if ((contourAreas[i] > 0.0) != holes) continue;

        if (!vrml_layer_detail::PushContour(tess, outOfMemory, contour.size(),
                                            [&](size_t k) { return &vertices[contour[k]]; })) {
            tessLost();
            return false;
        }
    }

    return true;
}

bool VRML_LAYER::pushOutline(VRML_LAYER* holes) {
    if (outlines.empty()) {
        error = "pushOutline() failed: no vertices to push";
        return false;
    }

    bool pushed = false;
    int nmap = static_cast<int>(ordmap.size());

    for (const auto& loop : outlines) {
        if (loop->size() < 3) continue;

        gluTessBeginContour(tess);

        for (int k : *loop) {
            if (k < 0 || k >= nmap) {
                gluTessEndContour(tess);
                error = "pushOutline():BUG: *outline.begin() is not a valid index to ordmap";
                return false;
            }

            LAYER_VERTEX* vertex = getVertexByIndex(ordmap[k], holes);

            if (!vertex) {
                gluTessEndContour(tess);
                error = "pushOutline():: BUG: ordmap[n] is not a valid index to vertices[]";
                return false;
            }

            vrml_layer_detail::PushVertex(tess, vertex);

            if (tessLost()) return false;
        }

        gluTessEndContour(tess);
        pushed = true;
    }

    if (!pushed) {
        error = "pushOutline():: no valid contours available";
        return false;
    }

    return true;
}

LAYER_VERTEX* VRML_LAYER::getVertexByIndex(int aPointIndex, VRML_LAYER* holes) {
    int nv = nextVertexId;
    int nh = holesVertexCount;

    if (aPointIndex >= 0 && aPointIndex < nv) return &vertices[aPointIndex];

    if (aPointIndex >= nv + nh && aPointIndex - nv - nh < static_cast<int>(extraVertices.size()))
        return extraVertices[aPointIndex - nv - nh].get();

    if (aPointIndex >= nv && aPointIndex < nv + nh && holes) {
        LAYER_VERTEX* vertex = holes->GetVertexByIndex(aPointIndex);

        if (!vertex) error = "getVertexByIndex():FAILED: " + holes->GetError();

        return vertex;
    }

    error = "getVertexByIndex():BUG: invalid index";
    return nullptr;
}

LAYER_VERTEX* VRML_LAYER::GetVertexByIndex(int aPointIndex) {
    if (!vertices.empty()) {
        int first = vertices.front().id;
        int count = static_cast<int>(vertices.size());

        if (aPointIndex >= first && aPointIndex - first < count)
            return &vertices[aPointIndex - first];
    }

    error = "GetVertexByIndex(): invalid index";
    return nullptr;
}

int VRML_LAYER::Import(int aStart, GLUtesselator* aTess) {
    if (aStart < 0) {
        error = "Import(): invalid index ( start < 0 )";
        return -1;
    }

    if (!aTess) {
        error = "Import(): NULL tesselator pointer";
        return -1;
    }

    int id = aStart;

    for (auto& v : vertices) {
        v.id = id++;
        v.outIndex = -1;
    }

    for (const auto& contour : contours) {
        if (contour.size() < 3) continue;

        gluTessBeginContour(aTess);

        for (int k : contour) vrml_layer_detail::PushVertex(aTess, &vertices[k]);

        gluTessEndContour(aTess);
    }

    return aStart + static_cast<int>(vertices.size());
}

LAYER_VERTEX* VRML_LAYER::GetOutputVertex(int aOutIndex) {
    if (aOutIndex < 0 || aOutIndex >= static_cast<int>(ordmap.size())) return nullptr;
    return getVertexByIndex(ordmap[aOutIndex], holesLayer);
}

void VRML_LAYER::DropResults() {
    fault = false;
    usedFastPath = false;
    holesVertexCount = 0;
    nextExtraId = 0;
    nextOutIndex = 0;
    primKind = 0;
    std::vector<LAYER_TRIPLET>().swap(triangleList);
    outlines.clear();
    outlineSolid.clear();
    ordmap.clear();
    primVertices.clear();
    extraVertices.clear();

    for (auto& v : vertices) v.outIndex = -1;
}

// The callbacks run inside GLU's C code: nothing may propagate out of them, so
// an allocation failure is turned into a tessellation fault.

void VRML_LAYER::tessBegin(unsigned int aPrimKind) {
    if (discarding) return;

    primKind = aPrimKind;
    primVertices.clear();
}

// The vertex's output index, given it on its first use (by either path).
int VRML_LAYER::outputIndexOf(LAYER_VERTEX* v) {
    if (v->outIndex < 0) {
        ordmap.push_back(v->id);
        v->outIndex = nextOutIndex++;
    }

    return v->outIndex;
}

void VRML_LAYER::tessVertex(LAYER_VERTEX* aVertex) {
    if (discarding) return;

    if (!aVertex) {
        fault = true;
        error = "tessVertex(): the tessellator returned a vertex without data";
        return;
    }

    try {
        outputIndexOf(aVertex);
        primVertices.push_back(aVertex);
    } catch (const std::bad_alloc&) {
        fault = true;
        outOfMemory = true;
        error = "tessVertex(): out of memory";
    }
}

void VRML_LAYER::tessEnd() {
    if (discarding) return;

    try {
        endPrimitive();
    } catch (const std::bad_alloc&) {
        fault = true;
        outOfMemory = true;
        error = "tessEnd(): out of memory";
        primVertices.clear();
        primKind = 0;
    }
}

void VRML_LAYER::tessError(unsigned int aErrorID) {
    if (aErrorID == GLU_OUT_OF_MEMORY) outOfMemory = true;

    if (discarding) return;

    fault = true;
    RecordTessError(aErrorID);
}

void VRML_LAYER::RecordTessError(unsigned int aErrorID) {
    const GLubyte* text = gluErrorString(aErrorID);

    if (text && *text)
        error = reinterpret_cast<const char*>(text);
    else
        error = "Unknown OpenGL error: " + std::to_string(aErrorID);
}

namespace vrml_layer_detail {

// Below this squared distance two vertices are one point: addTriplet drops a triangle with
// two such corners, tessCombine answers with the existing vertex.
constexpr double MIN_DIST2 = 1e-9;
// The side length that limit belongs to: the layer's default minimum.
constexpr double DEFAULT_MIN_SIDE = 0.1;

// The limit holds at the default side length (scale 1) and shrinks with it: a layer built at
// a small output scale has small sides too, and a fixed limit would drop the faces of
// ordinary features, leaving open prisms.
double DegenerateLimit(double aMinSideLength) {
    const double ratio = aMinSideLength / DEFAULT_MIN_SIDE;
    return ratio < 1.0 ? MIN_DIST2 * ratio * ratio : MIN_DIST2;
}

LAYER_VERTEX* CoincidentSource(const double aCoords[3], LAYER_VERTEX* const aSources[4],
                               double aLimit) {
    LAYER_VERTEX* nearest = nullptr;
    double nearestDist2 = aLimit;

    for (int i = 0; i < 4; ++i) {
        LAYER_VERTEX* src = aSources[i];

        if (!src) continue;

        const double dx = src->x - aCoords[0];
        const double dy = src->y - aCoords[1];
        const double d2 = dx * dx + dy * dy;

        if (d2 == 0.0) return src;

        if (d2 < nearestDist2) {
            nearest = src;
            nearestDist2 = d2;
        }
    }

    return nearest;
}

}  // namespace vrml_layer_detail

using vrml_layer_detail::DegenerateLimit;

void VRML_LAYER::tessCombine(const double aCoords[3], LAYER_VERTEX* aVertexData[4],
                             const float* /* aWeights */, LAYER_VERTEX** aOutData) {
    // GLU needs some vertex back even when the result is thrown away.
    *aOutData = aVertexData[0];

    if (discarding) return;

    // GLU also "combines" two references to one point (a loop that touches
    // itself, a hole touching the outline). Answering with the existing vertex
    // keeps the faces on the same vertex as the walls; a fresh copy would
    // leave a crack in the mesh.
    // GLU computes the point through float weights, so where a hole's vertex lies on the
    // outline the "new" point misses the existing one by some 1e-8: that is the same point,
    // or the wall between the two would have no face.
    LAYER_VERTEX* nearest =
        vrml_layer_detail::CoincidentSource(aCoords, aVertexData, DegenerateLimit(minSideLength));

    if (nearest) {
        *aOutData = nearest;
        return;
    }

    try {
        auto vertex = std::make_unique<LAYER_VERTEX>();

        if (nextExtraId == 0) nextExtraId = holesVertexCount + nextVertexId;

        vertex->x = aCoords[0];
        vertex->y = aCoords[1];
        vertex->id = nextExtraId;
        vertex->outIndex = -1;

        vertex->plated = vrml_layer_detail::AllPlated(aVertexData);
        extraVertices.push_back(std::move(vertex));
        ++nextExtraId;
        *aOutData = extraVertices.back().get();
    } catch (const std::bad_alloc&) {
        fault = true;
        outOfMemory = true;
        error = "tessCombine(): out of memory";
    }
}

void VRML_LAYER::endPrimitive() {
    if (primKind == GL_LINE_LOOP)
        processLineLoop();
    else
        vrml_layer_detail::DecodeTriangles(
            primKind, primVertices,
            [this](LAYER_VERTEX* a, LAYER_VERTEX* b, LAYER_VERTEX* c) { addTriplet(a, b, c); });

    primVertices.clear();
    primKind = 0;
}

void VRML_LAYER::processLineLoop() {
    const std::vector<LAYER_VERTEX*> kept = vrml_layer_detail::WithoutRepeatedPoints(primVertices);
    auto loop = std::make_unique<std::vector<int>>();
    loop->reserve(kept.size());

    for (const LAYER_VERTEX* v : kept) loop->push_back(v->outIndex);

    outlines.push_back(std::move(loop));
    outlineSolid.push_back(vrml_layer_detail::ClockwiseSum(kept) <= 0.0);
}

void VRML_LAYER::addTriplet(LAYER_VERTEX* p0, LAYER_VERTEX* p1, LAYER_VERTEX* p2) {
    const double limit = DegenerateLimit(minSideLength);

    using vrml_layer_detail::Dist2;

    if (Dist2(p0, p1) < limit || Dist2(p0, p2) < limit || Dist2(p1, p2) < limit) return;

    triangleList.emplace_back(p0->outIndex, p1->outIndex, p2->outIndex);
}
