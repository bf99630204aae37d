#pragma once

// How one text or one column of a thermal ticket is printed: emphasis, alignment,
// character size, font, and whether the code table is selected again before the text.
struct EscPosStyle {
    enum class Align { left, centre, right };

    bool bold = false;
    Align align = Align::left;
    bool doubleHeight = false;
    bool fontB = false;  // the small font
    bool selectCodeTable = true;

    friend bool operator==(const EscPosStyle&, const EscPosStyle&) = default;

    // The styles of the document tickets.
    static constexpr EscPosStyle plain() { return {false, Align::left, false, false, false}; }
    static constexpr EscPosStyle left() { return {}; }
    static constexpr EscPosStyle boldLeft() { return {true, Align::left, false, false, true}; }
    static constexpr EscPosStyle right() { return {false, Align::right, false, false, true}; }
    static constexpr EscPosStyle boldRight() { return {true, Align::right, false, false, true}; }
    static constexpr EscPosStyle centre() { return {false, Align::centre, false, false, true}; }
    static constexpr EscPosStyle boldCentre() { return {true, Align::centre, false, false, true}; }
    static constexpr EscPosStyle smallLeft() { return {false, Align::left, false, true, true}; }
    static constexpr EscPosStyle smallBoldLeft() { return {true, Align::left, false, true, true}; }
    static constexpr EscPosStyle smallCentre() { return {false, Align::centre, false, true, true}; }
    static constexpr EscPosStyle totalLeft() { return {true, Align::left, true, false, true}; }
    static constexpr EscPosStyle totalRight() { return {true, Align::right, true, false, true}; }
};
