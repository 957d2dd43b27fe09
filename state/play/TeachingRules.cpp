/*
 * Works out the tutorial's resource names, voice ids, sign frames, timing and grading from its
 * arguments alone. The functions keep no state and can be called in any order. Those that take a
 * lesson pass it through LessonIndex, so a number outside 0 to 3 acts as lesson 0.
 */
#include "state/play/TeachingRules.h"

#include <cstdio>

namespace teaching {
namespace {

int LessonIndex(int lesson) {
    return lesson < 0 || lesson >= kLessons ? 0 : lesson;
}

// The format must hold exactly one %d; a result longer than 63 characters would be cut.
std::string Named(const char* format, int lesson) {
    char text[64];
    std::snprintf(text, sizeof text, format, LessonIndex(lesson));
    return text;
}

// Rounds down to whole seconds: 125999 ms gives "2 : 05".
void AppendClock(std::string& out, int64_t ms) {
    const int64_t seconds = ms > 0 ? ms / 1000 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d : %02d", static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
    out += text;
}

} // namespace

std::string SongPath(int lesson) {
    return Named("music\\vktm%d.ogg", lesson);
}

std::string ChartPath(int lesson) {
    return Named("Music\\vktm%d.gn", lesson);
}

std::string RoutineName(int lesson) {
    return Named("vktm%d.dps", lesson);
}

std::string LessonName(int lesson) {
    return Named("vktm%d", lesson);
}

// Each lesson owns three consecutive ids in the order introduction, pass, fail: lesson 2 has 106,
// 107 and 108.
int IntroVoice(int lesson) {
    return 100 + 3 * LessonIndex(lesson);
}

int PassVoice(int lesson) {
    return 101 + 3 * LessonIndex(lesson);
}

int FailVoice(int lesson) {
    return 102 + 3 * LessonIndex(lesson);
}

// Rows follow the order of Sign, so reordering that enum means reordering the rows. Lesson 1 gives
// 4, 5 and 6.
uint32_t SignFrame(int lesson, Sign sign) {
    static const uint32_t kFrames[3][kLessons] = {{0, 4, 7, 10}, {2, 5, 8, 11}, {3, 6, 9, 12}};
    return kFrames[static_cast<int>(sign)][LessonIndex(lesson)];
}

// Computed in double because the products could overflow 32 bits, then capped at the largest int.
// A length of 120 with header 4 and last measure 60 gives 120000 / 240 = 500.
int TimeUnit(uint32_t levelLength, uint32_t routineHeader, uint32_t lastMeasure) {
    if (routineHeader == 0 || lastMeasure == 0) {
        return 0;
    }
    const double unit = static_cast<double>(levelLength) * 1000.0 /
                        (static_cast<double>(routineHeader) * static_cast<double>(lastMeasure));
    return unit >= 2147483647.0 ? 2147483647 : static_cast<int>(unit);
}

float StepAccuracy(uint32_t perfect, uint32_t cool, uint32_t bad, uint32_t misses) {
    const double all = static_cast<double>(perfect) + cool + bad + misses;
    return all == 0 ? 1.0f : static_cast<float>((static_cast<double>(perfect) + cool) / all);
}

// kPassShare widened to double lies slightly above 0.8, so 8 of 10 fails and 81 of 100 passes.
bool Passes(uint32_t perfect, uint32_t cool, uint32_t bad, uint32_t misses) {
    const double all = static_cast<double>(perfect) + cool + bad + misses;
    return all != 0 &&
           (static_cast<double>(perfect) + cool) / all >= static_cast<double>(kPassShare);
}

// The exact comparison works because StepAccuracy divides equal numbers, giving 1.0, when there
// are no bad grades or misses.
float StepLength(int ended, float previousAccuracy, float routineLength) {
    return ended < 2 || previousAccuracy == 1.0f ? routineLength : 0.0f;
}

std::string MusicTimeText(int64_t remainingMs, int64_t lengthMs) {
    std::string out;
    AppendClock(out, remainingMs);
    out += "    ";
    AppendClock(out, lengthMs);
    return out;
}

} // namespace teaching
