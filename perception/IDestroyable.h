#pragma once
// Decorations::IDestroyable: a thing that takes damage.

#include <gloam/math.h>

namespace Decorations {

class IDestroyable {
public:
    virtual ~IDestroyable() = default;
    virtual void GetDamage(float damage, gloam::Vec3 position) = 0;
};

}  // namespace Decorations
