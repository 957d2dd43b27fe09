// The sound table: 163 data files by number. 0-143 effects and voices ("SE\*.wav"),
// 144-155 the tutorial tracks, 156-162 the menu tracks ("BGM\*.ogg").
#pragma once

constexpr int kSoundTableSize = 163;
constexpr int kFirstTeachingTrack = 144;
constexpr int kFirstMenuTrack = 156;

// The entry's file name (GBK, '\' separators); null outside the table.
const char* SoundTableName(int index);
