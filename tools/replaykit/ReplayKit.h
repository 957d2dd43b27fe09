// replaykit: replay files of every version the client reads (1 to 4, and none: no magic),
// whole or damaged, from a small text source, for the tests, the fuzz seeds and the
// sample's record folder.
//
// Source lines ('#' starts a comment):
//   version N               0 (no magic) to 4; default 4
//   mode M [pets]           header game mode (offset 42); 6 adds the pet-dance byte, and
//                           so does "pets" after another mode (a ShowTime pet room's file
//                           as the client first wrote them, mode 4)
//   scene S / song S / own P / start MS / petdance B
//   date YY MM DD hh mm ss  header date (two-digit year)
//   unit MS / laststep N    step unit (ms a group value counts), the last dance step
//   at PLACE X Y Z          a place's start position on the stage
//   couple K SEAT0 SEAT1 V  couple K's places (255 = none) and heart chase value
//   rounds N                round count (default 1)
//   player PLACE NAME SEX [PETKIND]   a player block (PETKIND written from version 3 on)
//   wear PLACE ITEM...      the items the place's player wears, slots 0 on (at most 11)
//   record PLACE ROUND STEP POSITION LENGTH SCORE LIFE
//   event KIND PLACE TIME D E F G
//   routine PLACE TIME GROUP MS LENGTH   a kind-24 event: the place's dancer plays GROUP of
//                           the routine LENGTH seconds long, from MS milliseconds into it
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace replaykit {

struct Player {
    uint32_t place = 0;
    std::string name;
    uint8_t sex = 0;
    int32_t petKind = -1; // -1: no shown pet
    uint8_t bodySize = 1;
    std::vector<int32_t> items; // worn, slot 0 on; the rest empty
};

struct Record {
    uint32_t place = 0, round = 0;
    int32_t step = 0;
    uint32_t position = 0;
    float length = 0;
    int32_t score = 0, life = 0;
};

struct Event {
    int32_t kind = 0;
    uint8_t place = 255;
    int32_t time = 0;
    int32_t d = 0;
    uint8_t e = 0, f = 0, g = 0;
    uint32_t a = 0, b = 0, c = 0; // raw: a float's bits or an integer, by kind
};

struct ReplaySource {
    int version = 4;
    uint8_t mode = 0;
    uint32_t scene = 0, song = 0;
    uint8_t own = 0;
    uint32_t date[6] = {8, 3, 29, 20, 15, 3};
    int32_t start = 0;
    uint32_t rounds = 1;
    uint8_t petDance = 0;
    bool petByte = false; // the pet-dance byte outside mode 6
    uint32_t unit = 0;
    uint8_t lastStep = 0;
    float at[6][3] = {};
    uint8_t couples[6] = {255, 255, 255, 255, 255, 255}; // couple k: 2k and 2k + 1
    uint8_t coupleValues[3] = {255, 255, 255};
    std::vector<Player> players;
    std::vector<Record> records;
    std::vector<Event> events;
};

enum class Damage {
    None,
    Short,       // the last player block cut in half
    HugeRounds,  // a round count of 6
    BadPlace,    // a record list for place 9
    HugeCount,   // a record count far past the end
    HugeEvents,  // an event count far past the end
};

bool ParseSource(const std::string& text, ReplaySource& out, std::string& error);
std::vector<uint8_t> BuildReplay(const ReplaySource& source, Damage damage = Damage::None);
// "Record\yymmddhhmmss.rec" of the source's date.
std::string FileName(const ReplaySource& source);
bool ParseDamage(const std::string& name, Damage& out);

} // namespace replaykit
