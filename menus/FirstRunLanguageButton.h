#pragma once
// What the three first-run language buttons of "Leng" share: store the language, mark the first
// choice as made, select High quality and go on to the main menu. RUSLEN, ENGLEN and POREN differ
// only in the language they store.

#include <gloam/script_component.h>

class FirstRunLanguageButton : public gloam::ScriptComponent {
public:
    gloam::Sequence Tapped();

protected:
    explicit FirstRunLanguageButton(int language) : language_(language) {}

private:
    int language_;  // the "NewLeng" value
};
