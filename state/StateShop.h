// The shop.
#pragma once

#include "state/TemporaryState.h"

class CStateShop : public CTemporaryState {};
