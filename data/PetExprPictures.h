// The pets' expressions, whose frames the code steps itself or hands over as frame lists: a
// room pet's balloon and the four faces shown in it (CRoomChar steps them), and the moods the
// lobby, the pet dialog and the shop show with the shopping pet's money face. No layout holds
// them: makeui --check looks at them through this table (state/DrivenScreens.h), so that one
// drawn with its frames alike, which would stand still, is a fault.
#pragma once

#include "state/DrivenControls.h"

namespace driven {

// The balloon the room pet's mood grows in, stepped every 500 ms.
inline constexpr Picture kPetBalloon{"PetExpr\\expr0.an"};
// The faces in the balloon, stepped every 100 ms: by choice 1 full, 2 hungry, 3 happy,
// 4 unhappy ("PetExpr\expr1%d.an").
inline constexpr Picture kPetFaces[] = {
    {"PetExpr\\expr11.an"}, {"PetExpr\\expr12.an"}, {"PetExpr\\expr13.an"}, {"PetExpr\\expr14.an"}};
// The moods a screen's expression picture runs through.
inline constexpr Picture kPetHungry{"PetExpr\\expr10.an"};
inline constexpr Picture kPetFull{"PetExpr\\expr9.an"};
inline constexpr Picture kPetUnhappy{"PetExpr\\expr6.an"};
inline constexpr Picture kPetHappy{"PetExpr\\expr4.an"};
inline constexpr Picture kPetMoney{"PetExpr\\money.an"};

inline constexpr const Picture* kPetExprPictures[] = {
    &kPetBalloon, &kPetFaces[0], &kPetFaces[1], &kPetFaces[2], &kPetFaces[3],
    &kPetHungry,  &kPetFull,     &kPetUnhappy,  &kPetHappy,    &kPetMoney};

} // namespace driven
