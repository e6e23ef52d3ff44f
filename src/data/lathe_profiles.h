// The five lathe profiles of the object store: nine (height, radius) pairs each.
#pragma once
#include "render3d/render3d_state.h"

extern const LatheProfile LatheProfiles[StoredObjects];
