// The math records of the 3-D layer; kept for the sources that include them by this name.
#pragma once

#include "platform/d3dx/D3dxMath.h"
