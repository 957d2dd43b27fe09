#include "data/MailBox.h"

CMailBox* g_pMailBox = nullptr;

CMailBox::CMailBox() {
    g_pMailBox = this;
}

CMailBox::~CMailBox() {
    if (g_pMailBox == this) {
        g_pMailBox = nullptr;
    }
}
