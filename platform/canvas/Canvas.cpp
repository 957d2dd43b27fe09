/*
 * Draws images, rectangles and GBK text with Cairo and Pango onto a surface in memory, whose
 * pixels can be read back. Colours come in as straight 0xAARRGGBB, while images are premultiplied
 * once when they are made, as Cairo's ARGB32 format requires. All text goes through MakeLayout,
 * for measuring as well as drawing, so TextWidth agrees with what an unwrapped draw produces.
 * Calls that clip or scale save the context and restore it, so nothing carries over to the next
 * call.
 */
#include "platform/canvas/Canvas.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <cstring>

#include "platform/d3dx/D3dxImage.h"
#include "platform/text/Gbk.h"

namespace plat::canvas {
namespace {

// What every family draws with (see the header).
constexpr const char* kFaceList = "AR PL UMing CN,WenQuanYi Zen Hei";
// Sets the size of a point: at 96 dots per inch, 12 points are 16 pixels.
constexpr double kDpi = 96.0;
// Disabled text uses this pair in place of the style's own colour.
constexpr uint32_t kDisabledLight = 0xFFFFFFFFu;
constexpr uint32_t kDisabledShade = 0xFF808080u;

// Scales each colour channel by alpha, rounded to nearest: 0x80FF0000 becomes 0x80800000, as (255
// * 128 + 127) / 255 is 128. No channel can end up above its alpha, which Cairo relies on.
uint32_t Premultiply(uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 255) {
        return argb;
    }
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | mul((argb >> 16) & 0xFF) << 16 | mul((argb >> 8) & 0xFF) << 8 | mul(argb & 0xFF);
}

// Takes a straight colour. Cairo multiplies by alpha itself, so a value from Premultiply would
// come out too dark.
void SetColour(cairo_t* cr, uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

// The caller frees the result. Only the size and weight come from the style; the faces are the
// same for every family.
PangoFontDescription* Describe(const TextStyle& style) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, kFaceList);
    // Pango counts in 1/1024 of a point, so 10.5 points become 10752.
    pango_font_description_set_size(desc, static_cast<int>(style.points * PANGO_SCALE + 0.5));
    pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return desc;
}

// Builds the layout shared by drawing and measuring, at a fixed resolution and with fixed
// smoothing. The caller must release it with g_object_unref.
PangoLayout* MakeLayout(cairo_t* cr, const std::string& gbk, const TextStyle& style) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoContext* context = pango_layout_get_context(layout);
    pango_cairo_context_set_resolution(context, kDpi);
    // Grey smoothing without hinting: the same pixels on every machine for the goldens.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    // Without this, glyph advances would be rounded to whole pixels and text widths would change.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // The context was changed after the layout was made from it, and the layout notices only when
    // told.
    pango_layout_context_changed(layout);
    PangoFontDescription* desc = Describe(style);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    // Pango accepts only UTF-8.
    const std::string utf8 = GbkToUtf8(gbk);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    return layout;
}

// Draws with the layout's top left corner at x, y. Disabled text is drawn twice, a white copy one
// pixel down and right and then the grey one over it; the other order would let the white cover
// the grey.
void ShowLayout(cairo_t* cr, PangoLayout* layout, double x, double y, const TextStyle& style) {
    if (style.disabled) {
        SetColour(cr, kDisabledLight);
        cairo_move_to(cr, x + 1, y + 1);
        pango_cairo_show_layout(cr, layout);
        SetColour(cr, kDisabledShade);
    } else {
        SetColour(cr, style.colour);
    }
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

} // namespace

// Expects width * height pixels that are already premultiplied, and checks neither. ImageFromArgb
// is the way in for straight pixels.
Image::Image(int width, int height, std::vector<uint32_t> premultiplied)
    : m_width(width), m_height(height), m_pixels(std::move(premultiplied)) {}

// A point outside the image counts as fully transparent.
uint8_t Image::AlphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return 0;
    }
    return static_cast<uint8_t>(m_pixels[static_cast<std::size_t>(y) * m_width + x] >> 24);
}

// Loads the picture, converts it to 32-bit ARGB, packs the rows and lets ImageFromArgb premultiply
// them. Empty input, a failed step or a picture without area gives null.
std::unique_ptr<Image> DecodeImage(const void* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0) {
        return nullptr;
    }
    D3DXImage decoded;
    D3DXImage argb;
    if (!D3DXLoadImageFromFileInMemory(bytes, size, &decoded) ||
        !D3DXConvertImageToA8R8G8B8(decoded, &argb) || argb.width == 0 || argb.height == 0) {
        return nullptr;
    }
    std::vector<uint32_t> rows(static_cast<std::size_t>(argb.width) * argb.height);
    for (uint32_t y = 0; y < argb.height; ++y) {
        // Rows may be padded in the decoded picture, while ImageFromArgb expects none. With a
        // width of 3 and a pitch of 16, 12 bytes of each row are copied.
        std::memcpy(&rows[static_cast<std::size_t>(y) * argb.width],
                    argb.data.data() + static_cast<std::size_t>(y) * argb.pitch, argb.width * 4u);
    }
    return ImageFromArgb(static_cast<int>(argb.width), static_cast<int>(argb.height), rows.data());
}

// The input must hold width * height pixels without gaps between the rows. It is copied, so the
// caller may free it afterwards.
std::unique_ptr<Image> ImageFromArgb(int width, int height, const uint32_t* straight) {
    if (width <= 0 || height <= 0 || straight == nullptr) {
        return nullptr;
    }
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
    std::transform(straight, straight + pixels.size(), pixels.begin(), Premultiply);
    return std::make_unique<Image>(width, height, std::move(pixels));
}

// Draws the whole image at its own size. Source and destination are then equally large, so Canvas
// copies pixels without smoothing.
void ICanvas::DrawImage(const Image* image, int x, int y) {
    if (image != nullptr) {
        DrawImage(image, Rect{x, y, image->Width(), image->Height()},
                  Rect{0, 0, image->Width(), image->Height()});
    }
}

struct Canvas::Impl {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int width = 0;
    int height = 0;
};

// A side of zero or less becomes 1, so there is always a pixel to draw on, and Width and Height
// report the corrected size.
Canvas::Canvas(int width, int height) : m_impl(std::make_unique<Impl>()) {
    m_impl->width = std::max(width, 1);
    m_impl->height = std::max(height, 1);
    m_impl->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_impl->width, m_impl->height);
    m_impl->cr = cairo_create(m_impl->surface);
}

Canvas::~Canvas() {
    cairo_destroy(m_impl->cr);
    cairo_surface_destroy(m_impl->surface);
}

int Canvas::Width() const {
    return m_impl->width;
}

int Canvas::Height() const {
    return m_impl->height;
}

void Canvas::Clear(uint32_t colour) {
    cairo_t* cr = m_impl->cr;
    cairo_save(cr);
    // Replaces the pixels, alpha included. With Cairo's usual blending, clearing to a transparent
    // colour would change nothing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetColour(cr, colour);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Blends over what is there, so a half-transparent colour tints the pixels below, unlike Clear.
void Canvas::FillRect(const Rect& r, uint32_t colour) {
    cairo_t* cr = m_impl->cr;
    SetColour(cr, colour);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_fill(cr);
}

// Stretches the src part of the image over dst. A missing image or a rectangle without area draws
// nothing.
void Canvas::DrawImage(const Image* image, const Rect& dst, const Rect& src) {
    if (image == nullptr || dst.w <= 0 || dst.h <= 0 || src.w <= 0 || src.h <= 0) {
        return;
    }
    // Cairo reads the pixels in place; it never writes through a source.
    cairo_surface_t* pic = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image->Pixels().data())),
        CAIRO_FORMAT_ARGB32, image->Width(), image->Height(), image->Width() * 4);
    cairo_t* cr = m_impl->cr;
    cairo_save(cr);
    // cairo_paint fills everything it may reach, so the clip is what keeps the parts of the image
    // outside src from showing.
    cairo_rectangle(cr, dst.x, dst.y, dst.w, dst.h);
    cairo_clip(cr);
    // Moves the origin to dst, scales, then shifts the image by src in its own pixels. With src at
    // (10, 0) sized 20 by 20 and dst at (100, 50) sized 40 by 40, the scale is 2 and image pixel
    // (10, 0) lands on (100, 50).
    cairo_translate(cr, dst.x, dst.y);
    cairo_scale(cr, static_cast<double>(dst.w) / src.w, static_cast<double>(dst.h) / src.h);
    cairo_set_source_surface(cr, pic, -src.x, -src.y);
    const bool sameSize = dst.w == src.w && dst.h == src.h;
    // At equal size each pixel is taken as it is; smoothing is only for stretched images.
    cairo_pattern_set_filter(cairo_get_source(cr), sameSize ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    // Frees only the wrapper; the pixels still belong to the image.
    cairo_surface_destroy(pic);
}

// Draws text inside the box and clips whatever sticks out. Pango aligns the lines when the layout
// has a width; otherwise the code below places the text by its measured size.
void Canvas::DrawText(const std::string& gbk, const Rect& box, const TextStyle& style) {
    if (gbk.empty() || box.w <= 0 || box.h <= 0) {
        return;
    }
    cairo_t* cr = m_impl->cr;
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.w, box.h);
    cairo_clip(cr);
    PangoLayout* layout = MakeLayout(cr, gbk, style);
    const bool sized = style.wrap || style.ellipsis;
    if (sized) {
        pango_layout_set_width(layout, box.w * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        if (!style.wrap) {
            pango_layout_set_height(layout, 0); // one line
        } else if (style.ellipsis) {
            // Limits wrapped text to the box's height, and the last line that fits ends in an
            // ellipsis. Without the ellipsis no height is set, and the clip cuts the rest.
            pango_layout_set_height(layout, box.h * PANGO_SCALE);
        }
        if (style.ellipsis) {
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        }
        pango_layout_set_alignment(layout, style.hAlign == HAlign::Centre  ? PANGO_ALIGN_CENTER
                                           : style.hAlign == HAlign::Right ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_LEFT);
    }
    int textW = 0;
    int textH = 0;
    pango_layout_get_pixel_size(layout, &textW, &textH);
    double x = box.x;
    if (!sized) {
        if (style.hAlign == HAlign::Centre) {
            // Whole-number division keeps the text on whole pixels: 50 in a box of 101 moves by
            // 25. Text that is too wide moves left, 120 in 100 by 10, and loses the same on both
            // sides.
            x += (box.w - textW) / 2;
        } else if (style.hAlign == HAlign::Right) {
            x += box.w - textW;
        }
    }
    double y = box.y;
    // Text taller than the box stays at the top, so its first line remains readable and the bottom
    // is cut.
    if (textH <= box.h) {
        if (style.vAlign == VAlign::Centre) {
            y += (box.h - textH) / 2;
        } else if (style.vAlign == VAlign::Bottom) {
            y += box.h - textH;
        }
    }
    ShowLayout(cr, layout, x, y, style);
    g_object_unref(layout);
    cairo_restore(cr);
}

// Here x, y is the top left corner of the text, not its baseline. There is no box, so wrapping,
// ellipsis and alignment are ignored.
void Canvas::DrawTextAt(const std::string& gbk, int x, int y, const TextStyle& style) {
    if (gbk.empty()) {
        return;
    }
    cairo_t* cr = m_impl->cr;
    cairo_save(cr);
    PangoLayout* layout = MakeLayout(cr, gbk, style);
    ShowLayout(cr, layout, x, y, style);
    g_object_unref(layout);
    cairo_restore(cr);
}

// The flush makes Cairo finish pending drawing before memory is read. The pixels are premultiplied
// and belong to the surface, so the pointer must not outlive the Canvas.
const uint32_t* Canvas::Pixels() {
    cairo_surface_flush(m_impl->surface);
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(m_impl->surface));
}

uint32_t Canvas::PixelAt(int x, int y) {
    if (x < 0 || y < 0 || x >= m_impl->width || y >= m_impl->height) {
        return 0;
    }
    // The stride is in bytes, so a quarter of it is the step from one row to the next in pixels.
    const int stride = cairo_image_surface_get_stride(m_impl->surface) / 4;
    return Pixels()[static_cast<std::size_t>(y) * stride + x];
}

// Gives the width in whole pixels of text drawn without wrapping; with line breaks in it, that of
// the widest line.
int TextWidth(const std::string& gbk, const TextStyle& style) {
    if (gbk.empty()) {
        return 0;
    }
    // Measured on a one-pixel surface: the layout does not depend on the target's size.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = MakeLayout(cr, gbk, style);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return width;
}

// Tells which font file Pango picks for regular text. Describe does not read the family, so the
// answer is the same for every name. It is empty when no Fontconfig font is found.
std::string ResolvedFontFile(const std::string& familyGbk) {
    TextStyle style;
    style.familyGbk = familyGbk;
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoFontDescription* desc = Describe(style);
    PangoFont* font = pango_font_map_load_font(map, context, desc);
    std::string file;
    if (font != nullptr && PANGO_IS_FC_FONT(font)) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_FILE, 0, &name) ==
                FcResultMatch &&
            name != nullptr) {
            // The name belongs to the font's pattern, so it is copied before the font is released.
            file = reinterpret_cast<const char*>(name);
        }
    }
    if (font != nullptr) {
        g_object_unref(font);
    }
    pango_font_description_free(desc);
    g_object_unref(context);
    return file;
}

} // namespace plat::canvas
