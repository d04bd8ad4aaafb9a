// Motion planning of instances: straight steps towards a goal that stop at
// obstacles, potential steps that turn around them within a limited turn,
// and both planned into a path without moving the instance. Obstacles are
// what the free test meets: with target -3 every instance (check all) or the
// solid ones, otherwise the instances of the target.
#pragma once

#include <cstdint>

class CInstance;
class CPath;
class CGrid;

// Degrees, y growing downwards: 0 right, 90 up, 270 down.
float Motion_PointDirection(float x1, float y1, float x2, float y2);

bool MP_LinearStep(CInstance* self, float xg, float yg, float stepSize, int32_t target, bool checkAll);
bool MP_LinearPath(CInstance* self, CPath* path, float xg, float yg, float stepSize, int32_t target, bool checkAll);
bool MP_PotentialStep(CInstance* self, float xg, float yg, float stepSize, int32_t target, bool checkAll);
bool MP_PotentialPath(CInstance* self, CPath* path, float xg, float yg, float stepSize, float factor, int32_t target,
                      bool checkAll);
// The three numbers are held at 1 or more.
void MP_PotentialSettings(float maxRotation, float rotationStep, float lookAhead, bool onTheSpot);
// Back to the defaults (30, 10, 3, true): a new run.
void MP_ResetSettings();

// Blocks the grid cells under the instance's box: all of them, or with
// precise (and for rotated-rectangle masks) those the mask really touches.
void MPGrid_AddInstance(CGrid* grid, CInstance* instance, bool precise);
