#include "data/BulletinBoard.h"

CBulletinBoard* g_pBulletinBoard = nullptr;

CBulletinBoard::CBulletinBoard() {
    g_pBulletinBoard = this;
}

CBulletinBoard::~CBulletinBoard() {
    if (g_pBulletinBoard == this) {
        g_pBulletinBoard = nullptr;
    }
}
