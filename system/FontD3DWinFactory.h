// Makes the font manager's fonts. Temporary: empty until fonts land.
#pragma once

class CFontD3DWinFactory {};
