#pragma once

namespace Service
{
// Keeps the preset folder and the current preset name and category bound to the state.
class PresetManager final
{
};
} // namespace Service
