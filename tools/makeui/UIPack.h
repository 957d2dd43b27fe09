// The UI folders of the sample data: a small text source per folder names each animation
// and how to draw its frames; this draws them as PNG pictures and writes the folder's
// pid.dat, ani.dat and ann.dat under the lower-case full names the client looks up.
//
// Source lines (words after '#' are a comment):
//   folder <name>                     starts a folder, e.g. "folder expressions" or
//                                     "folder LoginDlg"; a folder without lines below
//                                     gets empty index files
//   <kind> <name.an> <w> <h> <frames> [colour 0xAARRGGBB] [from=N] [crown=N] [text=WORD]
//       [mood=M] [plate=l,t,r,b] [tail=x,y]
//       kinds: panel, button (frames are its states), digits (one digit a frame, the
//       eleventh a minus sign; from=N: frame k shows the digit N + k; crown=N: frame N shows
//       a crown instead, the winners' mark among ranks), count (digits led
//       by a slash: the count after a rank, so the slash shows and hides with it), face,
//       badge (a panel whose colour fades to grey over its frames, best first), portrait
//       (a head and shoulders: frame 0 a woman, 1 a man, then a queen, a princess, a king
//       and a prince, over again), swatch (a panel whose frames each take their own
//       colour, given as a '|' list, one a frame: a team's or a side's picture by frame),
//       pulse (a panel that brightens from the colour's dark to the colour and back over
//       its frames: a light that blinks as its animation runs), frame (a border of the
//       colour around a clear inside, the frame of a picture laid over the screen),
//       heart (a heart of its frame's colour, clear outside, its rim stronger; one
//       colour a frame as for a swatch), fill (the colour alone, without a panel's
//       shading and edge: a plate or a bar that text is drawn on, one shade behind it);
//       arrow (a marker pointing down, the colour inside a dark rim, clear around it;
//       every second frame a shade lighter); mood (a pet's face of the colour reading as
//       mood=happy, unhappy, hungry, full or money, with the mood's sign moving on over the
//       frames), balloon (a small thought balloon
//       of the colour rising from the bottom's middle, a dot a frame and then the balloon
//       growing just over them, clear around it: a face laid a little under the picture's
//       middle sits inside it);
//       plate= sets a panel, button or mood into a clear picture at that rectangle; tail=
//       gives a plate a speech bubble's tail from its bottom edge down to the tip at x,y
//       (pixels of the picture, below the plate), pointing at the speaker there;
//       text= writes words across a panel, badge, swatch or pulse, or under a portrait
//       (capitals, digits and '!'; '_' starts a new line); WORD|WORD|... gives each frame
//       its own words, one a frame, an empty one none
//       a name may hold one range "{a..b}", giving one animation per number
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace makeui {

struct AnimSource {
    std::string kind;
    std::string name; // as written, e.g. "S_Expression2.an"
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 0;
    uint32_t colour = 0xFF6688CCu;
    std::vector<uint32_t> colours; // swatch: one a frame
    uint32_t seed = 0; // the number of a range, else 0
    uint32_t firstDigit = 0; // digits: the digit of frame 0
    int32_t crownFrame = -1; // digits: the frame showing a crown instead of its digit
    std::string text;        // panel, badge, portrait: its words, '|' between frames'
    std::string mood;        // mood: happy, unhappy, hungry, full or money
    // panel, button, mood: left, top, right, bottom of the plate inside a clear picture; a
    // right edge of 0 fills the whole picture.
    uint32_t plate[4] = {0, 0, 0, 0};
    // panel, button with a plate: the tip of the tail below it; tail[1] 0: no tail.
    uint32_t tail[2] = {0, 0};
};

struct FolderSource {
    std::string folder; // as written, without the trailing '\'
    std::vector<AnimSource> anims;
};

// False, with the line and reason in error, for a malformed source.
bool ParseUISource(const std::string& text, std::vector<FolderSource>& out, std::string& error);

// ARGB pixels, row by row.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb;
};

Picture DrawFrame(const AnimSource& anim, uint32_t frame);
// The words frame shows: the one text of every frame, or the frame's own of a '|' list.
std::string FrameText(const AnimSource& anim, uint32_t frame);
std::string EncodePng(const Picture& picture);

// The folder's files by their path inside the UI folder ("expressions\pid.dat",
// "expressions\s_expression2_0.png", ...).
struct PackedFile {
    std::string path;
    std::string data;
};
std::vector<PackedFile> PackFolder(const FolderSource& folder);

// Record writers, also for tests that build damaged index files.
void AppendPictureRecord(std::string& pid, const std::string& name);
void AppendAnimRecord(std::string& ani, const std::string& name, uint32_t offset, uint32_t frames);
void AppendIndex(std::string& ann, uint32_t index);

// Layouts: XML sources in UTF-8 under a folder ("logindlg/NoticeDlg.xml"), stored as GBK
// under their path with backslashes ("logindlg\NoticeDlg.xml"). False, with the file and
// reason in error, for a source that is not well-formed or has a character without a GBK
// form.
bool LayoutToGbk(const std::string& utf8, std::string& gbk, std::string& error);
// Every .xml below the folder, sorted; false with the reason when it cannot be read.
bool ListLayouts(const std::string& layoutDir, std::vector<std::string>& out, std::string& error);
bool PackLayouts(const std::string& layoutDir, std::vector<PackedFile>& out, std::string& error);
bool WriteLayouts(const std::string& layoutDir, const std::string& uiDir, std::string& error);

// Writes packed files under uiDir (a UTF-8 disk path), making their folders. False with
// error on I/O.
bool WritePackedFiles(const std::vector<PackedFile>& files, const std::string& uiDir,
                      std::string& error);

// Writes every folder's files under uiDir (a UTF-8 disk path). False with error on I/O.
bool WriteFolders(const std::vector<FolderSource>& folders, const std::string& uiDir,
                  std::string& error);

} // namespace makeui
