#include "tools/loopback/WorldLobby.h"

namespace world {

namespace {

void PutLobbyRoom(Wire& w, const LobbyRoom& r, bool shortForm) {
    w.U32(r.number).U8(r.status).Str(r.name).U8(r.badge).U32(r.priority).U8(r.password);
    w.U8(r.device).U8(r.mode).U8(r.subMode).U8(r.players).U8(r.males).U8(r.capacity);
    w.U32(r.kept).U8(r.songLevel).U8(0).U8(0);
    if (!shortForm) {
        w.U8(0);
    }
}

} // namespace

CMsg LobbyRooms(const std::vector<LobbyRoom>& rooms, bool last, Break brk) {
    Wire w(2003, brk);
    w.Count(static_cast<uint32_t>(rooms.size())).U8(last ? 0 : 1);
    for (const LobbyRoom& r : rooms) {
        PutLobbyRoom(w, r, false);
    }
    return w.Done();
}

CMsg LobbyRoomUpdate(const LobbyRoom& room, Break brk) {
    Wire w(2006, brk);
    PutLobbyRoom(w, room, false);
    return w.Done();
}

CMsg LobbyRoomChange(const LobbyRoom& room, Break brk) {
    Wire w(2020, brk);
    PutLobbyRoom(w, room, true);
    return w.Done();
}

CMsg LobbyRoomRemove(uint32_t number, Break brk) {
    Wire w(2007, brk);
    w.U32(number);
    return w.Done();
}

CMsg LobbyRoomCount(uint32_t number, uint8_t players, uint8_t males, uint8_t capacity,
                    Break brk) {
    Wire w(2009, brk);
    w.U32(number).U8(players).U8(males).U8(capacity);
    return w.Done();
}

CMsg JoinRefused(int32_t code, Break brk) {
    Wire w(3003, brk);
    w.I32(1).I32(code);
    return w.Done();
}

CMsg ChannelChat(const std::string& sender, const std::string& text, Break brk) {
    Wire w(2013, brk);
    w.Name(sender).Str(text).U8(0);
    return w.Done();
}

CMsg WhisperReply(int32_t result, const std::string& name, const std::string& text, uint8_t kind,
                  Break brk) {
    Wire w(2018, brk);
    w.I32(result).Name(name).Str(text).U8(kind);
    return w.Done();
}

CMsg WhisperPush(const std::string& sender, const std::string& text, Break brk) {
    Wire w(2019, brk);
    w.Name(sender).Str(text);
    return w.Done();
}

CMsg SpeakerLine(bool big, int32_t result, const std::string& sender, uint32_t colourItem,
                 const std::string& text, Break brk) {
    Wire w(big ? 2053 : 2046, brk);
    w.I32(result).Name(sender).U32(colourItem).Str(text);
    return w.Done();
}

CMsg FamilyChat(const std::string& family, const std::string& sender, const std::string& text,
                Break brk) {
    Wire w(7530, brk);
    w.Str(family).Name(sender).Str(text);
    return w.Done();
}

CMsg ServerConfigPart(uint32_t kind, bool first, uint32_t total, const std::string& bytes,
                      Break brk) {
    Wire w(2072, brk);
    w.U32(kind);
    if (first) {
        w.U32(total);
    }
    w.Count(static_cast<uint32_t>(bytes.size()));
    for (char c : bytes) {
        w.U8(static_cast<uint8_t>(c));
    }
    return w.Done();
}

CMsg Prize(uint16_t id, int32_t value, Break brk) {
    Wire w(id, brk);
    w.I32(value);
    return w.Done();
}

CMsg UserStatus(const std::string& name, int32_t location, Break brk) {
    Wire w(2028, brk);
    w.Name(name).I32(location);
    return w.Done();
}

CMsg PlayerInfo(const std::string& name, uint8_t sex, const std::string& partner, uint32_t level,
                int32_t result, Break brk) {
    Wire w(2038, brk);
    w.I32(result);
    if (result != 0) {
        return w.Done();
    }
    w.Name(name).U8(sex).Str(partner).U8(0).U32(level);
    for (int i = 0; i < 5; ++i) {
        w.U32(0);
    }
    w.U8(0);
    for (int i = 0; i < 7; ++i) {
        w.U32(0);
    }
    w.U8(2).U8(0);
    for (int i = 0; i < 4; ++i) {
        w.U32(0);
    }
    w.U16(0);
    for (int i = 0; i < 4 + 11; ++i) {
        w.U32(2147483647u);
    }
    return w.Done();
}

} // namespace world
