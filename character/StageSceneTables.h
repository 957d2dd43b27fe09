// What each scene type is built from: its map objects (archives under
// "Datas\scene\Mapobj\") with their places, and the frame textures its light program
// cycles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"

struct MapObjectEntry {
    std::string archive; // under "Datas\scene\Mapobj\", without ".bin"
    std::string name;    // of the mesh, skeleton and motion inside, without extension
    bool motion = false; // plays its motion, looped, from the start
    D3DXVECTOR3 position{0, 0, 0};
    float scale = 1.0f;
};

struct FrameArraySpec {
    uint32_t object = 0; // whose archive holds the textures
    std::vector<std::string> names;
};

// The archive of a scene number 0-29 ("" for any other number).
std::string SceneArchiveName(int32_t sceneNumber);
// The map objects of a scene type, object 0 first (empty for types without any).
const std::vector<MapObjectEntry>& MapObjectsOf(int32_t sceneType);
// The frame arrays of a scene type in the order its light program uses them.
const std::vector<FrameArraySpec>& FrameArraysOf(int32_t sceneType);
// The full path of a map object's archive.
std::string MapObjectArchive(const MapObjectEntry& entry);

// Type 3's floor: tile (r, c) is object 16 r + c.
D3DXVECTOR3 FloorTilePosition(uint32_t row, uint32_t column);
// Type 6's lamps: 56 from the first table, then 16 from the second.
constexpr uint32_t kLampsFirstGroup = 56;
constexpr uint32_t kLampsSecondGroup = 16;
D3DXVECTOR3 LampPosition(uint32_t lamp);
