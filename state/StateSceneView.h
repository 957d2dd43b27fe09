// The scene viewer.
#pragma once

#include "state/TemporaryState.h"

class CStateSceneView : public CTemporaryState {};
