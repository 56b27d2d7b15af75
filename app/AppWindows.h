#pragma once
// The program's windows, created at start-up in their order and destroyed in
// the reverse order at the end, and the links between them.
#include <memory>

namespace bsv {

class TFormBrisavantSplash;
class TFormCartaNav;
class TFormBsv32;
class TFormStarFinder;
class TFormGPSInterface;

class TAppWindows {
public:
    // Creates every window (hidden but the start window) and connects them.
    explicit TAppWindows(int argc, char **argv);
    // Destroys the windows: each saves its settings and files on the way.
    ~TAppWindows();
    TAppWindows(const TAppWindows &) = delete;
    TAppWindows &operator=(const TAppWindows &) = delete;

    TFormBrisavantSplash &Start() const { return *m_start; }
    TFormCartaNav &Chart() const;
    TFormBsv32 &Celestial() const;
    TFormStarFinder &StarFinder() const;
    TFormGPSInterface &Gps() const;

private:
    struct Links;
    std::unique_ptr<TFormBrisavantSplash> m_start;
    std::unique_ptr<Links> m_links;
};

} // namespace bsv
