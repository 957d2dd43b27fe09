// The sample song as the player sees it, for pictures: the real state manager and playing
// state with six players on stage 0, each dressed in items of its own, the sample pack, an
// OpenGL device on the display (the caller picks the SDL window backend first) and every
// clock exact. Frames step the game without drawing (the harness's PlayServer answers as the
// server, its scripted dancers as the other players); Draw() draws one frame as the client's
// frame draws it and reads it back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/net/Netvio.h"

#include "tests/support/Golden.h"

class CNewNote;
class CStateGameplay;
class IState;
class CRoomMgr;

namespace test {

class PlayServer;

class PlayPictures {
public:
    // room: changes the room as the room state leaves it (a mode, teams) before play.
    using RoomSetUp = std::function<void(CRoomMgr& room)>;
    // firstState: the state started (0: the playing state).
    explicit PlayPictures(const RoomSetUp& room = {}, uint32_t firstState = 0);
    ~PlayPictures();
    PlayPictures(const PlayPictures&) = delete;
    PlayPictures& operator=(const PlayPictures&) = delete;

    // False when the device could not be made (no display).
    bool Ready() const;
    // One 16.667 ms frame, not drawn: presses due, the state, the interface, the server.
    void Frame();
    // Frames until done(), within a deadline of real time (the loaders run in real time).
    bool RunUntil(const std::function<bool()>& done);
    CStateGameplay* Play() const;
    uint32_t CurrentState() const;
    IState* State() const;
    Picture Draw();
    // Called after each frame with the server clock's time (the frame clock's) and the
    // client's messages so far, for a mode's own server replies; it returns the replies.
    using Serve =
        std::function<std::vector<CMsg>(uint32_t serverMs, const std::vector<CMsg>& sent)>;
    void SetServe(Serve serve);
    // As SetServe, with the playing state's own answers (4028, the score board) off.
    void ServeAlone(Serve serve);
    // A report (4014) of the client of another place, taken by the harness's server (the
    // results count it); gives its score (4015) for a serve hook to hand on.
    CMsg Report(uint8_t place, const CMsg& report);
    // The harness's server, whose scripted dancers a test may change before the song.
    PlayServer& Server();
    // The note pressed in a state other than the playing state (null: none).
    using NoteOf = std::function<CNewNote*(IState* state)>;
    void SetNoteOf(NoteOf noteOf);

private:
    void DrawFrame();
    struct Stack;
    std::unique_ptr<Stack> m;
};

} // namespace test
