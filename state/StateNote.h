// The chart tester.
#pragma once

#include "state/TemporaryState.h"

class CStateNote : public CTemporaryState {};
