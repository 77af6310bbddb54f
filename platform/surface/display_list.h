#pragma once

#include "platform/gfx/mesh_layer.h"
#include "platform/surface/image_object.h"
#include "platform/surface/text_object.h"

namespace zb {

// One entry of the running scene's display list, in the order the renderer draws it. Exactly one pointer is set.
struct DisplayItem
{
    const MeshLayer* layer = nullptr;
    const TextObject* text = nullptr;
    const ImageObject* image = nullptr;
};

} // namespace zb
