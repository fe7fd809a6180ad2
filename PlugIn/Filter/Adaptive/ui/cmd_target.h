#pragma once

// The root of the framework's classes: an object that can receive messages through a message
// map.

#include "ui/message_map.h"

class CCmdTarget {
  public:
    virtual ~CCmdTarget() = default;
    virtual const qbui::MessageMap* GetMessageMap() const;

  protected:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = default;
    CCmdTarget& operator=(const CCmdTarget&) = default;
    static const qbui::MessageMap* GetThisMessageMap();
};
