// The tutorial's rules, apart from its screen: the four lessons' files, voices and sign
// frames, the routine's time unit, step lengths, the verdict and the song clock text.
#pragma once

#include <cstdint>
#include <string>

namespace teaching {

constexpr int kLessons = 4;
// The sign while the chart plays (a frame of "Teaching\Black.an").
constexpr uint32_t kPlayingSign = 13;
// A pass needs this share of grades 4 and 3, as the single-precision constant it is.
constexpr float kPassShare = 0.8f;

enum class Sign { Intro, Passed, Failed };

// GBK paths and names of lesson l (0 to 3).
std::string SongPath(int lesson);    // "music\vktm<l>.ogg"
std::string ChartPath(int lesson);   // "Music\vktm<l>.gn"
std::string RoutineName(int lesson); // "vktm<l>.dps" in Datas\Dance.bin
std::string LessonName(int lesson);  // "vktm<l>"
// Background-tune ids of the lesson's introduction, pass and fail voices.
int IntroVoice(int lesson);
int PassVoice(int lesson);
int FailVoice(int lesson);
uint32_t SignFrame(int lesson, Sign sign);

// Milliseconds of one routine unit: level length × 1000 / (routine header × last measure),
// truncated; 0 when the header or the last measure is 0.
int TimeUnit(uint32_t levelLength, uint32_t routineHeader, uint32_t lastMeasure);

// Grades 4 and 3 over all four counters; 1.0 when nothing was judged (a step change).
float StepAccuracy(uint32_t perfect, uint32_t cool, uint32_t bad, uint32_t misses);
// The verdict: at least kPassShare (so exactly four fifths fails); nothing judged fails.
bool Passes(uint32_t perfect, uint32_t cool, uint32_t bad, uint32_t misses);
// The dance length of the step that follows step ended: its routine length after steps 0
// and 1, later only when the accuracy taken at the previous step change was exactly 1.0
// (so a miss in step 0 or 1 still leaves step 2 its length, and empties steps 3 on).
float StepLength(int ended, float previousAccuracy, float routineLength);

// "%d : %02d    %d : %02d": the song's remaining time and its length, in minutes and
// two-digit seconds; a negative time reads 0.
std::string MusicTimeText(int64_t remainingMs, int64_t lengthMs);

} // namespace teaching
