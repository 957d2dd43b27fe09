#include "character/DressTable.h"

bool LoadDressTable() {
    return true;
}
bool LoadPetDress() {
    return true;
}
bool LoadPetHeadEar() {
    return true;
}
