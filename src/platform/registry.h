#pragma once
// One place through which domain code reaches the operating system. Each service is an interface with a
// real implementation (defined next to it) and fakes in tests; a test swaps one with ScopedFake.

namespace platform {

template <class Interface>
class Registry
{
public:
    static Interface &get() { return override_ ? *override_ : real(); }
    static void setOverride(Interface *fake) { override_ = fake; }
    static Interface *override() { return override_; }
    // Defined in the .cpp of each interface: the process-wide real implementation.
    static Interface &real();

private:
    static inline Interface *override_ = nullptr;
};

template <class Interface>
Interface &get()
{
    return Registry<Interface>::get();
}

// Installs a fake for the lifetime of the guard, then restores what was there before.
template <class Interface>
class ScopedFake
{
public:
    explicit ScopedFake(Interface &fake) : previous_(Registry<Interface>::override())
    {
        Registry<Interface>::setOverride(&fake);
    }
    ~ScopedFake() { Registry<Interface>::setOverride(previous_); }
    ScopedFake(const ScopedFake &) = delete;
    ScopedFake &operator=(const ScopedFake &) = delete;

private:
    Interface *previous_;
};

} // namespace platform
