// The note board's pictures for the sample data and the tests: the board backgrounds,
// overlays, item and MoveUp pictures ("board"), and the ".dgn" skins and ".dge" effect
// lists with their ".an" animations ("skins"). The notes are arrows pointing their lane's
// way (MoveUp keys and drum pads in skins of their own), the receptors outlined arrows,
// held notes bars under an arrow head, and the grades, the combo and the signs are words.
// Pictures without a meaning of their own show their index as a hue and a number of
// stripes, so a picture drawn from the wrong index shows in a golden image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/makeui/UIPack.h"
#include "tools/scenekit/MshWriter.h"

namespace noteart {

// A file by its path under the Datas folder, '/'-separated ("NoteImage/notes_board1.png").
struct ArtFile {
    std::string path;
    std::string data;
};

// Frame `index` of a w x h animation.
makeui::Picture FramePicture(uint32_t width, uint32_t height, uint32_t index);

// Every board picture of the note board, at the sizes its source rectangles use.
std::vector<ArtFile> BoardFiles();
// Every skin the controller can name (and the ShowTime skins), every effect list, and the
// animations they and the effect object name.
std::vector<ArtFile> SkinFiles();

// The 3-D note board's set (under "3DNotes/"), both styles: note, judge-line, long-note
// and board models on a two-bone skeleton, the press and turning motions, and the note,
// long-note and judge-line textures (uncompressed 32-bit DDS).
// False with the reason when a writer refuses.
bool Notes3dFiles(std::vector<ArtFile>* out, std::string* error);

// The long-note body as the model loader stretches it: seven vertices and three triangles,
// the last pair (5, 6) at z = 5 being the one it repeats along z.
scenekit::MshPiece LongNoteBody();

// The board: a plane the lanes' length with close rows at its judge-line end.
scenekit::MshPiece BoardPlane();

// Writes the files under root; false with the reason in error.
bool WriteFiles(const std::string& root, const std::vector<ArtFile>& files, std::string& error);

} // namespace noteart
