// The full-screen web page.
#pragma once

#include "state/TemporaryState.h"

class CStateWeb : public CTemporaryState {};
