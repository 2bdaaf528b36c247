// The groups of joined items and the placement of an outline; the formulas are inline in
// plane_geometry.h.

#include "plane_geometry.h"

#include <numeric>

namespace plane {

UNION_FIND::UNION_FIND(std::size_t aCount) : parent(aCount) {
    std::iota(parent.begin(), parent.end(), std::size_t{0});
}

std::size_t UNION_FIND::Find(std::size_t aItem) {
    while (parent[aItem] != aItem) {
        parent[aItem] = parent[parent[aItem]];
        aItem = parent[aItem];
    }

    return aItem;
}

void UNION_FIND::Join(std::size_t aItem, std::size_t aOther) {
    parent[Find(aItem)] = Find(aOther);
}

PLACEMENT::PLACEMENT(bool aMirror, double aScale, double aTurn, double aDX, double aDY)
    : mirror(aMirror),
      scale(aScale),
      turn(aTurn),
      turns(aTurn > MIN_TURN || aTurn < -MIN_TURN),
      cosT(std::cos(DegreesToRadians(aTurn))),
      sinT(std::sin(DegreesToRadians(aTurn))),
      tx(aDX * aScale),
      ty(aDY * aScale) {}

POINT PLACEMENT::Place(double aX, double aY) const {
    double x = mirror ? -aX : aX;
    double y = aY;
    x *= scale;
    y *= scale;

    if (turns) {
        const double turnedX = x * cosT - y * sinT;
        y = y * cosT + x * sinT;
        x = turnedX;
    }

    return {x + tx, y + ty};
}

double PLACEMENT::StartAngle(double aDegrees) const {
    double angle = aDegrees;

    // The mirror image of a direction: the same angle measured from the other end of x.
    if (mirror) angle = angle > 0.0 ? 180.0 - angle : -angle - 180.0;

    return turns ? angle + turn : angle;
}

}  // namespace plane
