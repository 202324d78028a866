/*
 * Saves on a quit request, then tells the modal components to leave, and quits at once only if
 * there were none. Otherwise the whole request, saving included, runs again later.
 */
#include "standalone/OrderlyQuit.h"

juce::Array<juce::Component*> exitAllModalComponents()
{
    auto& modals = *juce::ModalComponentManager::getInstance();
    juce::Array<juce::Component::SafePointer<juce::Component>> oldestFirst;

    // Index 0 is the topmost.
    for (int i = modals.getNumModalComponents(); --i >= 0;)
        oldestFirst.add (modals.getModalComponent (i));

    juce::Array<juce::Component*> exited;

    for (auto& component : oldestFirst)
    {
        // Leaving one modal state may delete other components in the list, whose SafePointer is
        // then null.
        if (component != nullptr)
        {
            exited.add (component.getComponent());
            component->exitModalState (0);
        }
    }

    return exited;
}

void runQuitRequest (const std::function<void()>& saveState,
                     const DelayedCallScheduler& callAfterDelay,
                     std::function<void()> askAgain,
                     const std::function<void()>& quit)
{
    saveState();

    if (exitAllModalComponents().isEmpty())
        quit();
    else
        callAfterDelay (quitRetryDelayMs, std::move (askAgain));
}
