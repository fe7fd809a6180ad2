#pragma once

// Run-time class information: every framework class names itself and its base, so code can
// ask what an object is without the language's RTTI. Type identification only.

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;

    bool IsDerivedFrom(const CRuntimeClass* base) const {
        for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
            if (c == base) return true;
        }
        return false;
    }
};

// In a class body: the class's own record and the virtual that reports it.
#define QB_DECLARE_DYNAMIC(Class)            \
  public:                                    \
    static const CRuntimeClass class##Class; \
    const CRuntimeClass* GetRuntimeClass() const override;

// At namespace scope in the class's source file.
#define QB_IMPLEMENT_DYNAMIC(Class, Base)                                   \
    const CRuntimeClass Class::class##Class = {#Class, &Base::class##Base}; \
    const CRuntimeClass* Class::GetRuntimeClass() const {                   \
        return &Class::class##Class;                                        \
    }

#define QB_RUNTIME_CLASS(Class) (&Class::class##Class)

// The root of the framework's classes.
class CObject {
  public:
    static const CRuntimeClass classCObject;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;

    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

  protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};
