#pragma once

#include "clap/ClapExtensions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An image as a person sees it: 8-bit red, green and blue per pixel, rows from the top.
struct Picture
{
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;

    uint32_t pixel (uint32_t x, uint32_t y) const; // 0xRRGGBB
    size_t count (uint32_t colour) const;           // pixels of exactly this colour
    bool operator== (const Picture& other) const
    {
        return width == other.width && height == other.height && rgb == other.rgb;
    }

    // Writes a PNG file (folders included); throws std::runtime_error when it cannot.
    void writePng (const std::string& path) const;
};

// A host's own top-level X11 window, on the host's own connection to the display, in which the
// plug-in embeds its editor. Without a window manager it stays where it is put: at (0, 0).
class HostWindow final
{
public:
    // The colour the window shows where no editor covers it.
    static constexpr uint32_t background = 0xFF00FF;

    // A mapped window of this size, or null when no X display can be reached.
    static std::unique_ptr<HostWindow> open (uint32_t width, uint32_t height);
    ~HostWindow();

    // The record to hand to gui.set_parent.
    clap_window clapWindow() const noexcept;

    void resize (uint32_t width, uint32_t height);

    // The window's children as the X server has them now (the plug-in draws through its own
    // connection, so the host asks the server).
    struct Child
    {
        unsigned long id;
        int x, y;
        uint32_t width, height;
        bool viewable;
    };
    std::vector<Child> children() const;

    // What the screen shows inside the window.
    Picture capture() const;

    // The user's left mouse button on the window's first child (the plug-in's window), at a
    // position in this window: pressed, moved while held, released. Sent as the X server sends
    // pointer events to the child's owner; each one is on its way when the call returns.
    enum class Pointer
    {
        press,
        dragTo,
        release
    };
    void sendPointer (Pointer action, int x, int y);

private:
    struct Connection;
    HostWindow (std::unique_ptr<Connection> connection, unsigned long window, uint32_t width, uint32_t height);

    std::unique_ptr<Connection> connection;
    unsigned long window;
    uint32_t width, height;
};
