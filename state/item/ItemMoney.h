// Local balances: a change the server made is shown before its record arrives. The sum is
// taken in 64 bits and clamped into the record's 32-bit field (a u32 price could wrap it).
#pragma once

#include <cstdint>

class CMsg;

int32_t AddClamped(int32_t balance, int64_t change);

// A space purchase's answer (7009) for the area this dialog asked for (*asked, cleared on
// its answer; another dialog's answer is left alone): the refusal box, or the price paid
// from the local G balance and the box naming the new size ("<what>增加到N格"). True with
// the new capacity when the space was bought.
bool TakeSpaceBought(CMsg& msg, uint32_t* asked, const char* who, const char* whatUtf8,
                     uint32_t* capacity);
