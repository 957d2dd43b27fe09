// Dress tables of avatars and pets. Temporary: the loaders read nothing yet; the full
// tables replace this file.
#pragma once

bool LoadDressTable();
bool LoadPetDress();
bool LoadPetHeadEar();
