// The editor window: the processor's editor in a holder embedded in the host's X11 window, its
// scale and size kept in step with the host's, and the holder that does the keeping.

#include "clap/ClapProcessorWrapper.h"

#include "clap/ClapEditorWrapperComponent.h"
#include "clap/ForeignWindow.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

namespace
{
// The only window system this plug-in is built for. Any other api, and any floating window, is
// refused at the door, so a window record is only ever read as an X11 window.
bool isX11 (const char* api)
{
    return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0;
}

// A size computed in floating point, as the host's unsigned 32-bit value; out-of-range values end
// at the nearest limit instead of overflowing.
uint32_t toHostSize (double value)
{
    return static_cast<uint32_t> (juce::jlimit (0.0, static_cast<double> (std::numeric_limits<uint32_t>::max()), value));
}

uint32_t clampedTo (uint32_t value, uint32_t minimum, uint32_t maximum)
{
    return value < minimum ? minimum : std::min (value, maximum);
}

// The longest side the editor's window may have, whatever size or scale the host asks for: longer
// than any screen, and short enough for the framework, which paints a window into one image of its
// whole size, with pixel arithmetic in 32-bit integers (a window of 40,000 pixels square crashes it).
constexpr int largestWindowSide = 8192;

// The scales the editor takes. Far outside them the conversions between the editor's units and the
// window's pixels leave the integers they are made in.
constexpr double smallestScale = 0.01;
constexpr double largestScale = 100.0;
} // namespace

// --- The host's gui calls -----------------------------------------------------------------------

bool ClapProcessorWrapper::implementsGui() const
{
    return processor->hasEditor();
}

bool ClapProcessorWrapper::guiIsApiSupported (const char* api, bool isFloating)
{
    return ! isFloating && isX11 (api);
}

bool ClapProcessorWrapper::guiCreate (const char* api, bool isFloating)
{
    if (! guiIsApiSupported (api, isFloating))
        return false;

    const juce::MessageManagerLock lock;

    // A holder left by a create that got no editor is used again.
    if (editorComponent == nullptr)
        editorComponent = std::make_unique<EditorWrapperComponent> (*this);

    editorComponent->adoptEditor (processor->createEditorIfNeeded());
    return editorComponent->getEditor() != nullptr;
}

void ClapProcessorWrapper::guiDestroy()
{
    if (editorComponent != nullptr)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        const auto holder = std::move (editorComponent);
    }

    parentAttached = false;
}

bool ClapProcessorWrapper::guiSetScale (double scale)
{
    // Above 50 a scale can only be meant as a percentage.
    const auto stored = scale > 50.0 ? scale * 0.01 : scale;

    if (! (stored >= smallestScale && stored <= largestScale))
    {
        std::ostringstream message;
        message.imbue (std::locale::classic());
        message << "clap_plugin_gui.set_scale() was called with a scale the editor cannot take: " << scale;
        log (CLAP_LOG_HOST_MISBEHAVING, message.str());
        return false;
    }

    editorScale = static_cast<float> (stored);

    // Without an editor the scale waits for the next create.
    if (editorComponent != nullptr && editorComponent->getEditor() != nullptr)
        editorComponent->applyScale (editorScale);

    return true;
}

bool ClapProcessorWrapper::guiShow()
{
    // The holder became visible when it was attached.
    return editorComponent != nullptr && editorComponent->getEditor() != nullptr && parentAttached;
}

bool ClapProcessorWrapper::guiGetSize (uint32_t* width, uint32_t* height)
{
    const juce::MessageManagerLock lock;

    if (editorComponent == nullptr || editorComponent->getEditor() == nullptr)
    {
        *width = 1000;
        *height = 800;
        return false;
    }

    *width = static_cast<uint32_t> (editorComponent->getWidth());
    *height = static_cast<uint32_t> (editorComponent->getHeight());
    return true;
}

bool ClapProcessorWrapper::guiCanResize()
{
    if (editorComponent == nullptr || editorComponent->getEditor() == nullptr)
        return true;

    return editorComponent->getEditor()->isResizable();
}

bool ClapProcessorWrapper::guiAdjustSize (uint32_t* width, uint32_t* height)
{
    return editorComponent != nullptr && editorComponent->adjustSize (*width, *height);
}

bool ClapProcessorWrapper::guiSetSize (uint32_t width, uint32_t height)
{
    if (editorComponent == nullptr || editorComponent->getEditor() == nullptr
        || ! editorComponent->getEditor()->isResizable())
        return false;

    // The holder's resized sizes the editor.
    editorComponent->setSize (static_cast<int> (std::min<uint32_t> (width, largestWindowSide)),
                              static_cast<int> (std::min<uint32_t> (height, largestWindowSide)));
    return true;
}

bool ClapProcessorWrapper::guiSetParent (const clap_window* window)
{
    if (window->api != nullptr && ! isX11 (window->api))
    {
        log (CLAP_LOG_HOST_MISBEHAVING,
             std::string ("clap_plugin_gui.set_parent() was called with a window of the api ") + window->api
                 + ", but the gui was created for x11");
        return false;
    }

    if (window->x11 == 0)
    {
        log (CLAP_LOG_HOST_MISBEHAVING, "clap_plugin_gui.set_parent() was called with the window 0");
        return false;
    }

    if (editorComponent == nullptr)
        return false;

    parentAttached = true;

    const juce::MessageManagerLock lock;
    editorComponent->setVisible (false);
    editorComponent->addToDesktop (0, reinterpret_cast<void*> (static_cast<juce::pointer_sized_uint> (window->x11)));
    moveIntoForeignWindow (*editorComponent, window->x11);
    editorComponent->setVisible (true);
    return true;
}

// --- The holder ---------------------------------------------------------------------------------

ClapProcessorWrapper::EditorWrapperComponent::EditorWrapperComponent (ClapProcessorWrapper& wrapper)
    : host (wrapper.getHostProxy()), owner (wrapper)
{
    setOpaque (true);
    setBroughtToFrontOnMouseClick (true);
}

ClapProcessorWrapper::EditorWrapperComponent::~EditorWrapperComponent()
{
    if (editor != nullptr)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        owner.processor->editorBeingDeleted (editor.get());
        // The editor may still look at its host context while it is being destroyed: it must find
        // none rather than one already deleted.
        editor->setHostContext (nullptr);
    }

    hostContext.reset();
    editor.reset();
}

void ClapProcessorWrapper::EditorWrapperComponent::adoptEditor (juce::AudioProcessorEditor* newEditor)
{
    editor.reset (newEditor);

    if (editor == nullptr)
        return;

    hostContext = std::make_unique<EditorHostContext> (host, owner.idByParameter);
    editor->setHostContext (hostContext.get());
    editor->setScaleFactor (owner.editorScale);
    addAndMakeVisible (*editor, -1);
    editor->setTopLeftPosition (0, 0);

    const auto extent = editorExtent();
    const juce::ScopedValueSetter<bool> takingEditorSize (requestingHostResize, true);
    lastEditorBounds = extent;
    setBounds (extent.getX(), extent.getY(), std::min (extent.getWidth(), largestWindowSide),
               std::min (extent.getHeight(), largestWindowSide));
}

void ClapProcessorWrapper::EditorWrapperComponent::applyScale (float scale)
{
    // The editor keeps its own size in its own units; converting the window's size back at the old
    // scale would round it up (see followEditor).
    const auto unscaled = editor->getLocalBounds();

    {
        const juce::ScopedValueSetter<bool> sizingEditor (settingEditorBounds, true);
        editor->setScaleFactor (scale);
        editor->setBounds (0, 0, unscaled.getWidth(), unscaled.getHeight());
    }

    lastEditorBounds = editorExtent();
    followEditor (lastEditorBounds);
    repaint();
}

bool ClapProcessorWrapper::EditorWrapperComponent::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr || ! editor->isResizable())
        return false;

    const auto* constrainer = editor->getConstrainer();

    if (constrainer == nullptr)
        return true;

    const auto scale = owner.editorScale;
    const auto scaled = [scale] (int limit) {
        if (std::abs (scale - 1.0f) <= 0.001f)
            return toHostSize (limit);

        // Halves to even, as the default rounding mode rounds.
        return toHostSize (std::nearbyint (static_cast<float> (limit) * scale));
    };

    height = clampedTo (height, scaled (constrainer->getMinimumHeight()), scaled (constrainer->getMaximumHeight()));

    if (const auto ratio = static_cast<float> (constrainer->getFixedAspectRatio()); ratio > 0.0f)
        width = toHostSize (std::round (static_cast<float> (height) * ratio));
    else
        width = clampedTo (width, scaled (constrainer->getMinimumWidth()), scaled (constrainer->getMaximumWidth()));

    width = std::min<uint32_t> (width, largestWindowSide);
    height = std::min<uint32_t> (height, largestWindowSide);
    return true;
}

void ClapProcessorWrapper::EditorWrapperComponent::paint (juce::Graphics& g)
{
    // Shows only where the editor leaves the holder uncovered.
    g.fillAll (juce::Colours::red);
}

void ClapProcessorWrapper::EditorWrapperComponent::resized()
{
    if (editor == nullptr || requestingHostResize)
        return;

    {
        const juce::ScopedValueSetter<bool> sizingEditor (settingEditorBounds, true);
        const auto unscaled = editor->getLocalArea (this, getLocalBounds());
        editor->setBounds (0, 0, unscaled.getWidth(), unscaled.getHeight());
    }

    lastEditorBounds = getLocalBounds();
}

void ClapProcessorWrapper::EditorWrapperComponent::childBoundsChanged (juce::Component*)
{
    if (settingEditorBounds)
        return;

    const auto extent = editor != nullptr ? editorExtent() : juce::Rectangle<int>();

    if (extent == lastEditorBounds)
        return;

    if (editor != nullptr)
        followEditor (extent);

    repaint();
    lastEditorBounds = extent;
}

juce::Rectangle<int> ClapProcessorWrapper::EditorWrapperComponent::editorExtent() const
{
    return getLocalArea (editor.get(), editor->getLocalBounds());
}

void ClapProcessorWrapper::EditorWrapperComponent::followEditor (juce::Rectangle<int> extent)
{
    // The holder's own resized stays out of it: converting the new size back into the editor's
    // units would round up at scales that do not map whole units to whole pixels, and the editor
    // would grow by a unit with every such change.
    const juce::ScopedValueSetter<bool> followingEditor (requestingHostResize, true);
    const auto width = std::min (extent.getWidth(), largestWindowSide);
    const auto height = std::min (extent.getHeight(), largestWindowSide);

    if (const auto* gui = host.usableGui())
    {
        host.ensureMainThread ("gui.request_resize");
        gui->request_resize (host.host(), static_cast<uint32_t> (width), static_cast<uint32_t> (height));
    }

    setBounds (0, 0, width, height);
}
