#pragma once
// The continue control's available form: fades out and loads "Continue".

#include <gloam/script_component.h>

class ContinueLevel : public gloam::ScriptComponent {
public:
    gloam::Sequence Tapped();
};
