// Descriptions of the result codes, for the engine's error messages.
#include "platform/gfx/D3d9.h"

// Returns string literals, so the pointer stays valid for the whole run and must not be freed. It
// is never null: a code without a case, successful ones other than D3D_OK included, gives "Unknown
// error." The match is on the exact value, so a new result code needs its own case here before
// messages can name it.
const char* DXGetErrorDescription9A(HRESULT hr) {
    switch (hr) {
    case D3D_OK:
        return "No error occurred.";
    case E_FAIL:
        return "An undetermined error occurred.";
    case E_OUTOFMEMORY:
        return "Ran out of memory.";
    case D3DERR_WRONGTEXTUREFORMAT:
        return "The pixel format of the texture surface is not valid.";
    case D3DERR_OUTOFVIDEOMEMORY:
        return "Out of video memory.";
    case D3DERR_WASSTILLDRAWING:
        return "The previous drawing operation has not finished.";
    case D3DERR_DRIVERINTERNALERROR:
        return "Internal driver error.";
    case D3DERR_NOTFOUND:
        return "The requested item was not found.";
    case D3DERR_DEVICELOST:
        return "The device has been lost and cannot be reset at this time.";
    case D3DERR_DEVICENOTRESET:
        return "The device has been lost but can be reset now.";
    case D3DERR_NOTAVAILABLE:
        return "This device does not support the queried technique.";
    case D3DERR_INVALIDCALL:
        return "Invalid call.";
    case D3DXERR_INVALIDDATA:
        return "The data is invalid.";
    default:
        return "Unknown error.";
    }
}
