/*
 * Drives a real X11 top-level window for tests of a plug-in's embedded editor. `open` connects to
 * the display and maps the window, `children` asks the server which windows the plug-in put inside
 * it, `capture` reads back the screen pixels at the window into a `Picture`, and `sendPointer`
 * builds left-button events for the first child. Each call syncs with the server, so what it asks
 * or sends reflects every earlier request on the host's connection. `Picture` holds packed RGB
 * bytes that `count` scans and `writePng` saves through libpng.
 */
#include "HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

// --- Picture ------------------------------------------------------------------------------------

uint32_t Picture::pixel (uint32_t x, uint32_t y) const
{
    // Three bytes per pixel, row by row: for width 4, pixel (1, 2) starts at (2 * 4 + 1) * 3 = 27,
    // and `at()` throws `std::out_of_range` past the buffer.
    const auto* p = &rgb.at ((static_cast<size_t> (y) * width + x) * 3);
    // Packs red, green and blue into 0xRRGGBB, so a pixel compares directly with constants such as
    // `HostWindow::background`.
    return (uint32_t { p[0] } << 16) | (uint32_t { p[1] } << 8) | p[2];
}

// Reads every pixel, width * height of them; an empty picture gives 0.
size_t Picture::count (uint32_t colour) const
{
    size_t found = 0;

    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            found += pixel (x, y) == colour ? 1 : 0;

    return found;
}

void Picture::writePng (const std::string& path) const
{
    // Parent folders are made first so that `fopen` can succeed on a fresh output path.
    std::filesystem::create_directories (std::filesystem::path (path).parent_path());
    auto* file = std::fopen (path.c_str(), "wb");

    if (file == nullptr)
        throw std::runtime_error ("cannot write " + path);

    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // No info struct is made when the write struct failed, and a null info sends the call to the
    // error branch below.
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;

    // libpng reports its errors by jumping back here.
    if (info == nullptr || setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_write_struct (&png, &info);
        std::fclose (file);
        throw std::runtime_error ("cannot encode " + path);
    }

    // From here on, any libpng failure jumps back to the `setjmp` above, which frees the structs,
    // closes the file and throws.
    png_init_io (png, file);
    // Eight bits per channel, RGB, no interlace: each row written below is width * 3 bytes,
    // matching the layout of `rgb`.
    png_set_IHDR (png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                  PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);

    for (uint32_t y = 0; y < height; ++y)
        png_write_row (png, rgb.data() + static_cast<size_t> (y) * width * 3);

    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    std::fclose (file);
}

// --- HostWindow ---------------------------------------------------------------------------------

struct HostWindow::Connection
{
    // Owns the display: destroying the `Connection` closes it, and `HostWindow`'s destructor body
    // runs before that.
    explicit Connection (Display* d) : display (d) {}
    ~Connection() { XCloseDisplay (display); }

    Display* const display;
};

std::unique_ptr<HostWindow> HostWindow::open (uint32_t width, uint32_t height)
{
    // A null name makes Xlib use the DISPLAY environment variable; with no server the caller gets
    // null and can skip its test.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return nullptr;

    // A window of the plug-in's may go while the host asks about it: that is no reason to exit,
    // which Xlib's own handler would do.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // Wrapped at once so that the display is closed if anything below throws.
    auto connection = std::make_unique<Connection> (display);
    const auto screen = DefaultScreen (display);
    const auto window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, width, height, 0,
                                             BlackPixel (display, screen), background);
    // Mapped and synced so the window exists and is viewable on the server before the plug-in is
    // handed it.
    XMapWindow (display, window);
    XSync (display, False);
    return std::unique_ptr<HostWindow> (new HostWindow (std::move (connection), window, width, height));
}

HostWindow::HostWindow (std::unique_ptr<Connection> c, unsigned long w, uint32_t windowWidth, uint32_t windowHeight)
    : connection (std::move (c)), window (w), width (windowWidth), height (windowHeight)
{
}

HostWindow::~HostWindow()
{
    // The connection member is still open here; the sync makes the destroy reach the server before
    // the display is closed.
    XDestroyWindow (connection->display, window);
    XSync (connection->display, False);
}

clap_window HostWindow::clapWindow() const noexcept
{
    // Zeroed first so the record holds nothing but the api and the window id set below.
    clap_window record {};
    record.api = CLAP_WINDOW_API_X11;
    record.x11 = window;
    return record;
}

void HostWindow::resize (uint32_t newWidth, uint32_t newHeight)
{
    // Synced so that later queries see the new size; the stored size is what `capture` reads back.
    XResizeWindow (connection->display, window, newWidth, newHeight);
    XSync (connection->display, False);
    width = newWidth;
    height = newHeight;
}

std::vector<HostWindow::Child> HostWindow::children() const
{
    auto* display = connection->display;
    Window root = 0, parent = 0, *found = nullptr;
    unsigned int count = 0;
    std::vector<Child> result;

    // Flushes the host's own requests, so a resize or map just made is seen by the query.
    XSync (display, False);

    // A failed query gives an empty list, which `sendPointer` treats as no editor window.
    if (XQueryTree (display, window, &root, &parent, &found, &count) == 0)
        return result;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};

        // A child may be gone between the two requests; the silent error handler lets this call
        // fail, and the child is skipped.
        if (XGetWindowAttributes (display, found[i], &attributes) != 0)
            result.push_back ({ found[i], attributes.x, attributes.y, static_cast<uint32_t> (attributes.width),
                                static_cast<uint32_t> (attributes.height), attributes.map_state == IsViewable });
    }

    if (found != nullptr)
        XFree (found);

    return result;
}

Picture HostWindow::capture() const
{
    auto* display = connection->display;
    XSync (display, False);

    // The root window's pixels at the window's place: what is on the screen, the plug-in's child
    // window included whatever its depth.
    Window child = 0;
    int x = 0, y = 0;
    const auto root = DefaultRootWindow (display);
    // The window's origin in root coordinates, where the root image below is cut.
    XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child);
    // All planes in ZPixmap form, so that `XGetPixel` returns whole pixel values.
    auto* image = XGetImage (display, root, x, y, width, height, AllPlanes, ZPixmap);

    if (image == nullptr)
        throw std::runtime_error ("the X server gave no image of the host window");

    Picture picture { width, height, std::vector<uint8_t> (static_cast<size_t> (width) * height * 3) };
    auto* out = picture.rgb.data();

    for (uint32_t row = 0; row < height; ++row)
    {
        for (uint32_t column = 0; column < width; ++column)
        {
            // Each channel is masked and shifted down: with a red mask of 0xFF0000, a pixel
            // 0xFF00FF gives the bytes 0xFF, 0x00, 0xFF.
            const auto value = XGetPixel (image, static_cast<int> (column), static_cast<int> (row));
            *out++ = static_cast<uint8_t> ((value & image->red_mask) >> 16);
            *out++ = static_cast<uint8_t> ((value & image->green_mask) >> 8);
            *out++ = static_cast<uint8_t> (value & image->blue_mask);
        }
    }

    XDestroyImage (image);
    return picture;
}

void HostWindow::sendPointer (Pointer action, int x, int y)
{
    // The first child the server lists is taken as the plug-in's window.
    const auto found = children();

    if (found.empty())
        throw std::runtime_error ("the host window holds no window of the plug-in's");

    auto* display = connection->display;
    const auto& target = found.front();
    const auto root = DefaultRootWindow (display);

    // Times that move on, as the server's do; the receiver may measure clicks and drags by them.
    static Time time = 1000;
    // The first call sends time 1050 and the next 1100; the counter is shared by every window and
    // every action.
    time += 50;

    XEvent event {};
    long mask = 0;

    if (action == Pointer::dragTo)
    {
        // Event coordinates are relative to the child: with the child at (10, 20), a pointer at
        // (110, 70) gives x = 100, y = 50, while the root fields repeat the given position.
        auto& motion = event.xmotion;
        motion = { MotionNotify, 0, True, display, target.id, root, None, time, x - target.x, y - target.y,
                   x, y, Button1Mask, NotifyNormal, True };
        mask = PointerMotionMask | ButtonMotionMask | Button1MotionMask;
    }
    else
    {
        auto& button = event.xbutton;
        const auto pressing = action == Pointer::press;
        // The state field is the button mask before the event: no button held when pressing,
        // button 1 held when releasing.
        button = { pressing ? ButtonPress : ButtonRelease, 0, True, display, target.id, root, None, time,
                   x - target.x, y - target.y, x, y, pressing ? 0u : static_cast<unsigned int> (Button1Mask), Button1, True };
        // The mask picks which of the child's clients get the event: those that selected presses,
        // releases or held-button motion.
        mask = pressing ? ButtonPressMask : ButtonReleaseMask;
    }

    // With propagate False, the event goes only to clients that selected the mask on the target;
    // the sync sends it before returning.
    XSendEvent (display, target.id, False, mask, &event);
    XSync (display, False);
}
