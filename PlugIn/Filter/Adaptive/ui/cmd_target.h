#pragma once

// A framework object that can receive messages through a message map.

#include "message_map.h"
#include "runtime_class.h"

class CCmdTarget : public CObject {
  public:
    static const CRuntimeClass classCCmdTarget;
    const CRuntimeClass* GetRuntimeClass() const override;
    virtual const qbui::MessageMap* GetMessageMap() const;

  protected:
    CCmdTarget() = default;
    static const qbui::MessageMap* GetThisMessageMap();
};
