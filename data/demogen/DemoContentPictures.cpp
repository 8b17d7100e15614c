/*
 * Paints every generated picture of the demo data: the interface's buttons, bars, frames and
 * icons, the paper doll's body parts and wings, sky boxes, effect icons, card backgrounds and
 * illustrations, and the perk, monster and item pictures. Most are built from two pieces: Tile, a
 * grainy flat colour darkened at its edge, and DrawGlyph, which looks a named vector drawing up in
 * the Glyphs table and paints it scaled into a box. WriteContentPictures makes them in a fixed
 * order and publishes each under the name the game loads. Content pictures are chosen by each
 * entry's picture name, so a name the table lacks stops the run with an error.
 */
#include "DemoContentPictures.h"

#include "DemoPaint.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace {

constexpr double cPi = 3.14159265358979323846;

// ---- Glyphs: shapes drawn into a box, by name ----

// One pixel in the painter's units: glyphs draw in a box scaled to 0..1, their outlines are in pixels.
double Pixel(const QPainter& painter)
{
    // m11 is the painter's horizontal scale: inside a 44-pixel glyph box it is 44, so one pixel is
    // 1/44, about 0.023 box units. Only the x scale is read.
    return 1.0 / painter.transform().m11();
}

void Stroke(QPainter& painter, const QPainterPath& path, const QColor& colour, double width)
{
    // The dark translucent pass goes first, 3 pixels wider, and the colour is drawn over it,
    // leaving a 1.5-pixel dark rim on each side of the line.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(
        QPen(QColor(0, 0, 0, 180), width + 3 * Pixel(painter), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

void Fill(QPainter& painter, const QPainterPath& path, const QColor& colour)
{
    // The outline stays 1.5 pixels whatever the box's size, since Pixel undoes the scale.
    painter.setPen(QPen(QColor(0, 0, 0, 200), 1.5 * Pixel(painter)));
    painter.setBrush(colour);
    painter.drawPath(path);
}

// The glyphs draw in a box of 0..1 both ways; the painter is scaled to the box.
using TGlyph = std::function<void(QPainter& painter, const QColor& colour)>;

QPainterPath Polyline(std::initializer_list<QPointF> points)
{
    // The first point starts the path and each later one adds a straight segment; the path is left
    // open, and filling it closes it while stroking draws only the segments given.
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first) path.moveTo(point);
        else path.lineTo(point);
        first = false;
    }
    return path;
}

QPainterPath Star(QPointF centre, double outer, double inner, int points)
{
    QPainterPath path;
    for (int i = 0; i < 2 * points; ++i) {
        // The 2 * points corners alternate outer and inner radius, starting straight up at -π/2
        // and stepping π/points; five points give ten corners 36° apart.
        const double angle = -cPi / 2 + i * cPi / points, radius = i % 2 ? inner : outer;
        const QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0) path.moveTo(at);
        else path.lineTo(at);
    }
    path.closeSubpath();
    return path;
}

const std::map<std::string, TGlyph>& Glyphs()
{
    // Built once, on first use. Each drawing works in the 0..1 box with y downward and takes the
    // caller's colour for its main part; its other parts use fixed colours.
    static const std::map<std::string, TGlyph> glyphs = {
        {"sword", [](QPainter& p, const QColor& c) {
             Stroke(p, Polyline({{0.2, 0.8}, {0.78, 0.22}}), c, 0.07);
             Stroke(p, Polyline({{0.22, 0.58}, {0.42, 0.78}}), QColor(150, 110, 40), 0.06);
         }},
        {"thrust", [](QPainter& p, const QColor& c) {
             Stroke(p, Polyline({{0.12, 0.5}, {0.88, 0.5}}), c, 0.07);
             Stroke(p, Polyline({{0.3, 0.36}, {0.3, 0.64}}), QColor(150, 110, 40), 0.06);
             // The arrowhead at the blade's right end, in a thinner line.
             Stroke(p, Polyline({{0.72, 0.38}, {0.88, 0.5}, {0.72, 0.62}}), c, 0.03);
         }},
        {"bow", [](QPainter& p, const QColor& c) {
             QPainterPath arc;
             arc.moveTo(0.3, 0.12);
             // The control point (0.85, 0.5) bends the limb so that halfway it reaches x = 0.25 ×
             // 0.3 + 0.5 × 0.85 + 0.25 × 0.3 = 0.575.
             arc.quadTo(0.85, 0.5, 0.3, 0.88);
             Stroke(p, arc, QColor(140, 90, 40), 0.06);
             // The string joins the limb's two ends, and the arrow crosses both.
             Stroke(p, Polyline({{0.3, 0.12}, {0.3, 0.88}}), c, 0.02);
             Stroke(p, Polyline({{0.15, 0.5}, {0.8, 0.5}}), c, 0.03);
         }},
        {"fire", [](QPainter& p, const QColor& c) {
             QPainterPath flame;
             flame.moveTo(0.5, 0.1);
             flame.cubicTo(0.8, 0.4, 0.85, 0.9, 0.5, 0.9);
             flame.cubicTo(0.15, 0.9, 0.2, 0.45, 0.5, 0.1);
             Fill(p, flame, c);
             // The hot core: the same flame at half size, standing on the same base.
             QTransform core;
             // QTransform composes so that the last call applies to points first: the base (0.5,
             // 0.9) moves to the origin, everything halves and moves back, so the tip (0.5, 0.1)
             // lands at (0.5, 0.5).
             core.translate(0.5, 0.9).scale(0.5, 0.5).translate(-0.5, -0.9);
             Fill(p, core.map(flame), QColor(255, 230, 120));
         }},
        {"heal", [](QPainter& p, const QColor& c) {
             QPainterPath cross;
             cross.addRect(0.4, 0.15, 0.2, 0.7);
             cross.addRect(0.15, 0.4, 0.7, 0.2);
             // simplified merges the two overlapping bars into one outline, so Fill's pen draws no
             // edge where they cross; the other glyphs simplify their joined pieces for the same
             // outline.
             Fill(p, cross.simplified(), c);
         }},
        {"shield", [](QPainter& p, const QColor& c) {
             QPainterPath shield;
             shield.moveTo(0.2, 0.15);
             shield.lineTo(0.8, 0.15);
             shield.cubicTo(0.8, 0.6, 0.6, 0.8, 0.5, 0.9);
             shield.cubicTo(0.4, 0.8, 0.2, 0.6, 0.2, 0.15);
             Fill(p, shield, c);
         }},
        {"eye", [](QPainter& p, const QColor& c) {
             QPainterPath eye;
             eye.moveTo(0.1, 0.5);
             // Two quadratic curves meet at the corners (0.1, 0.5) and (0.9, 0.5), reaching y 0.3
             // above and 0.7 below at the middle.
             eye.quadTo(0.5, 0.1, 0.9, 0.5);
             eye.quadTo(0.5, 0.9, 0.1, 0.5);
             Fill(p, eye, QColor(235, 230, 210));
             QPainterPath iris;
             iris.addEllipse(QPointF(0.5, 0.5), 0.14, 0.14);
             Fill(p, iris, c);
         }},
        {"star", [](QPainter& p, const QColor& c) { Fill(p, Star({0.5, 0.52}, 0.4, 0.17, 5), c); }},
        {"rat", [](QPainter& p, const QColor& c) {
             QPainterPath body;
             body.addEllipse(QPointF(0.5, 0.62), 0.28, 0.18);
             body.addEllipse(QPointF(0.76, 0.52), 0.12, 0.1);
             body.addEllipse(QPointF(0.72, 0.4), 0.05, 0.06);
             Fill(p, body.simplified(), c);
             QPainterPath tail;
             tail.moveTo(0.24, 0.66);
             tail.cubicTo(0.05, 0.7, 0.1, 0.9, 0.3, 0.88);
             Stroke(p, tail, QColor(210, 150, 150), 0.025);
         }},
        {"skeleton", [](QPainter& p, const QColor& c) {
             QPainterPath skull;
             skull.addEllipse(QPointF(0.5, 0.22), 0.13, 0.13);
             Fill(p, skull, c);
             Stroke(p, Polyline({{0.5, 0.35}, {0.5, 0.68}}), c, 0.05);
             // Three ribs across the spine, then the shoulders and arms in one line, then the
             // legs.
             for (const double y : {0.42, 0.5, 0.58}) Stroke(p, Polyline({{0.38, y}, {0.62, y}}), c, 0.035);
             Stroke(p, Polyline({{0.3, 0.6}, {0.36, 0.4}, {0.64, 0.4}, {0.7, 0.6}}), c, 0.04);
             Stroke(p, Polyline({{0.4, 0.92}, {0.5, 0.68}, {0.6, 0.92}}), c, 0.045);
         }},
        {"boss", [](QPainter& p, const QColor& c) {
             QPainterPath body;
             body.moveTo(0.2, 0.92);
             body.cubicTo(0.15, 0.4, 0.3, 0.25, 0.5, 0.25);
             body.cubicTo(0.7, 0.25, 0.85, 0.4, 0.8, 0.92);
             body.closeSubpath();
             Fill(p, body, c);
             // Two pale horns over the body's top.
             Fill(p, Polyline({{0.34, 0.3}, {0.26, 0.06}, {0.44, 0.26}}), QColor(220, 210, 190));
             Fill(p, Polyline({{0.66, 0.3}, {0.74, 0.06}, {0.56, 0.26}}), QColor(220, 210, 190));
             QPainterPath eyes;
             eyes.addEllipse(QPointF(0.42, 0.42), 0.04, 0.03);
             eyes.addEllipse(QPointF(0.58, 0.42), 0.04, 0.03);
             Fill(p, eyes, QColor(255, 80, 20));
         }},
        {"tinder", [](QPainter& p, const QColor& c) {
             QPainterPath box;
             box.addRect(0.2, 0.45, 0.6, 0.35);
             Fill(p, box, c);
             Stroke(p, Polyline({{0.5, 0.45}, {0.5, 0.2}}), QColor(255, 190, 60), 0.05);
         }},
        {"moss", [](QPainter& p, const QColor& c) {
             QPainterPath tuft;
             // Three overlapping ellipses, each given as (x, y, radius) with its height 0.8 of its
             // width, merged into one tuft.
             for (const auto& [x, y, r] : {std::array{0.35, 0.6, 0.2}, {0.6, 0.55, 0.22}, {0.5, 0.72, 0.2}})
                 tuft.addEllipse(QPointF(x, y), r, r * 0.8);
             Fill(p, tuft.simplified(), c);
         }},
        {"armour", [](QPainter& p, const QColor& c) {
             Fill(p, Polyline({{0.3, 0.15}, {0.7, 0.15}, {0.9, 0.3}, {0.78, 0.45}, {0.72, 0.4}, {0.72, 0.88},
                               {0.28, 0.88}, {0.28, 0.4}, {0.22, 0.45}, {0.1, 0.3}, {0.3, 0.15}}),
                  c);
             for (const double y : {0.5, 0.65, 0.8})
                 for (const double x : {0.4, 0.5, 0.6}) {
                     QPainterPath stud;
                     stud.addEllipse(QPointF(x, y), 0.025, 0.025);
                     Fill(p, stud, QColor(200, 200, 210));
                 }
         }},
        {"hat", [](QPainter& p, const QColor& c) {
             QPainterPath hat;
             // The brim ellipse and the crown curve from (0.3, 0.7) to (0.7, 0.7) are merged by
             // simplified into one shape.
             hat.addEllipse(QPointF(0.5, 0.7), 0.4, 0.1);
             hat.moveTo(0.3, 0.7);
             hat.cubicTo(0.3, 0.2, 0.7, 0.2, 0.7, 0.7);
             Fill(p, hat.simplified(), c);
         }},
        {"coin", [](QPainter& p, const QColor& c) {
             QPainterPath coin;
             coin.addEllipse(QPointF(0.5, 0.5), 0.32, 0.32);
             Fill(p, coin, c);
         }},
        {"book", [](QPainter& p, const QColor& c) {
             QPainterPath book;
             book.addRect(0.22, 0.18, 0.56, 0.66);
             Fill(p, book, c);
             Stroke(p, Polyline({{0.3, 0.18}, {0.3, 0.84}}), QColor(230, 220, 190), 0.03);
         }},
        {"boot", [](QPainter& p, const QColor& c) {
             Fill(p, Polyline({{0.35, 0.15}, {0.6, 0.15}, {0.6, 0.65}, {0.85, 0.72}, {0.85, 0.85}, {0.3, 0.85},
                               {0.35, 0.15}}),
                  c);
         }},
        {"heart", [](QPainter& p, const QColor& c) {
             QPainterPath heart;
             heart.moveTo(0.5, 0.85);
             heart.cubicTo(0.05, 0.5, 0.2, 0.1, 0.5, 0.35);
             heart.cubicTo(0.8, 0.1, 0.95, 0.5, 0.5, 0.85);
             Fill(p, heart, c);
         }},
        {"key", [](QPainter& p, const QColor& c) {
             QPainterPath bow;
             bow.addEllipse(QPointF(0.3, 0.5), 0.14, 0.14);
             Stroke(p, bow, c, 0.06);
             // The shaft starts at the ring's right edge, 0.3 + 0.14 = 0.44, and ends in a tooth
             // at 0.86; a second tooth hangs at 0.72.
             Stroke(p, Polyline({{0.44, 0.5}, {0.86, 0.5}, {0.86, 0.64}}), c, 0.06);
             Stroke(p, Polyline({{0.72, 0.5}, {0.72, 0.62}}), c, 0.06);
         }},
        {"skull", [](QPainter& p, const QColor& c) {
             QPainterPath skull;
             skull.addEllipse(QPointF(0.5, 0.42), 0.28, 0.26);
             // The jaw's rectangle is fused under the cranium before the dark eye holes go on top.
             skull.addRect(0.36, 0.6, 0.28, 0.2);
             Fill(p, skull.simplified(), c);
             QPainterPath eyes;
             eyes.addEllipse(QPointF(0.4, 0.44), 0.07, 0.07);
             eyes.addEllipse(QPointF(0.6, 0.44), 0.07, 0.07);
             Fill(p, eyes, QColor(20, 16, 14));
         }},
        {"door", [](QPainter& p, const QColor& c) {
             QPainterPath door;
             door.moveTo(0.25, 0.9);
             door.lineTo(0.25, 0.3);
             // The arch's control point at (0.5, 0.05) rounds the door's top between its two
             // upright sides.
             door.quadTo(0.5, 0.05, 0.75, 0.3);
             door.lineTo(0.75, 0.9);
             door.closeSubpath();
             Fill(p, door, c);
         }},
        {"table", [](QPainter& p, const QColor& c) {
             Fill(p, Polyline({{0.1, 0.4}, {0.9, 0.4}, {0.9, 0.5}, {0.1, 0.5}, {0.1, 0.4}}), c);
             Stroke(p, Polyline({{0.2, 0.5}, {0.2, 0.85}}), c, 0.06);
             Stroke(p, Polyline({{0.8, 0.5}, {0.8, 0.85}}), c, 0.06);
         }},
        {"person", [](QPainter& p, const QColor& c) {
             QPainterPath person;
             person.addEllipse(QPointF(0.5, 0.25), 0.12, 0.12);
             person.moveTo(0.25, 0.9);
             person.cubicTo(0.25, 0.4, 0.75, 0.4, 0.75, 0.9);
             Fill(p, person.simplified(), c);
         }},
        // The two sexes of the character screen: broad shoulders, or long hair over a flared dress.
        {"male", [](QPainter& p, const QColor& c) {
             QPainterPath man;
             man.addEllipse(QPointF(0.5, 0.24), 0.12, 0.12);
             man.moveTo(0.2, 0.9);
             man.lineTo(0.22, 0.48);
             man.quadTo(0.5, 0.4, 0.78, 0.48);
             man.lineTo(0.8, 0.9);
             man.closeSubpath();
             Fill(p, man.simplified(), c);
         }},
        {"female", [](QPainter& p, const QColor& c) {
             QPainterPath hair;
             // The darker hair is drawn first, so it shows round the head and down to 0.52 behind
             // the body.
             hair.addRoundedRect(QRectF(0.31, 0.1, 0.38, 0.42), 0.16, 0.16);
             Fill(p, hair, c.darker(150));
             QPainterPath woman;
             woman.addEllipse(QPointF(0.5, 0.24), 0.11, 0.12);
             woman.moveTo(0.5, 0.42);
             woman.lineTo(0.8, 0.9);
             woman.lineTo(0.2, 0.9);
             woman.closeSubpath();
             Fill(p, woman.simplified(), c);
         }},
        // Saving: a quill writing on a sheet.
        {"quill", [](QPainter& p, const QColor& c) {
             Fill(p, Polyline({{0.18, 0.3}, {0.66, 0.22}, {0.74, 0.84}, {0.26, 0.9}, {0.18, 0.3}}),
                  QColor(230, 220, 190));
             for (const double y : {0.45, 0.58, 0.71})
                 Stroke(p, Polyline({{0.28, y + 0.02}, {0.6, y - 0.03}}), QColor(90, 70, 50), 0.01);
             QPainterPath feather;
             feather.moveTo(0.5, 0.76);
             feather.cubicTo(0.6, 0.5, 0.8, 0.2, 0.92, 0.08);
             feather.cubicTo(0.9, 0.3, 0.72, 0.55, 0.5, 0.76);
             Fill(p, feather, c);
         }},
        {"question", [](QPainter& p, const QColor& c) {
             QPainterPath mark;
             mark.moveTo(0.32, 0.32);
             mark.cubicTo(0.32, 0.05, 0.72, 0.1, 0.68, 0.32);
             mark.cubicTo(0.65, 0.48, 0.5, 0.45, 0.5, 0.62);
             Stroke(p, mark, c, 0.08);
             QPainterPath dot;
             dot.addEllipse(QPointF(0.5, 0.8), 0.05, 0.05);
             Fill(p, dot, c);
         }},
        {"wand", [](QPainter& p, const QColor& c) {
             Stroke(p, Polyline({{0.2, 0.85}, {0.7, 0.3}}), QColor(120, 80, 40), 0.06);
             // A four-pointed star sits at the wand's tip.
             Fill(p, Star({0.72, 0.28}, 0.16, 0.07, 4), c);
         }},
        {"arrow", [](QPainter& p, const QColor& c) {
             Stroke(p, Polyline({{0.15, 0.5}, {0.85, 0.5}}), c, 0.06);
             Stroke(p, Polyline({{0.65, 0.32}, {0.85, 0.5}, {0.65, 0.68}}), c, 0.06);
         }},
        {"list", [](QPainter& p, const QColor& c) {
             // Three level lines, 0.2 apart.
             for (const double y : {0.3, 0.5, 0.7}) Stroke(p, Polyline({{0.25, y}, {0.75, y}}), c, 0.07);
         }},
        {"disc", [](QPainter& p, const QColor& c) {
             QPainterPath disc;
             disc.addEllipse(QPointF(0.5, 0.5), 0.3, 0.3);
             Fill(p, disc, c);
         }},
        {"fang", [](QPainter& p, const QColor& c) {
             for (const double x : {0.3, 0.62}) {
                 QPainterPath tooth;
                 tooth.moveTo(x, 0.15);
                 tooth.cubicTo(x + 0.16, 0.15, x + 0.14, 0.55, x + 0.06, 0.88);
                 tooth.cubicTo(x + 0.02, 0.55, x - 0.04, 0.3, x, 0.15);
                 Fill(p, tooth, c);
             }
         }},
        {"wave", [](QPainter& p, const QColor& c) {
             for (const double y : {0.3, 0.5, 0.7}) {
                 QPainterPath wave;
                 wave.moveTo(0.12, y);
                 // Each line swings 0.14 above and below its height twice on its way across.
                 wave.cubicTo(0.3, y - 0.14, 0.4, y + 0.14, 0.5, y);
                 wave.cubicTo(0.6, y - 0.14, 0.7, y + 0.14, 0.88, y);
                 Stroke(p, wave, c, 0.05);
             }
         }},
        {"bolt", [](QPainter& p, const QColor& c) {
             Fill(p, Polyline({{0.58, 0.08}, {0.26, 0.54}, {0.46, 0.54}, {0.36, 0.92}, {0.74, 0.42}, {0.54, 0.42},
                               {0.58, 0.08}}),
                  c);
         }},
        {"drop", [](QPainter& p, const QColor& c) {
             QPainterPath drop;
             drop.moveTo(0.5, 0.1);
             drop.cubicTo(0.62, 0.35, 0.8, 0.5, 0.8, 0.64);
             drop.cubicTo(0.8, 0.82, 0.66, 0.9, 0.5, 0.9);
             drop.cubicTo(0.34, 0.9, 0.2, 0.82, 0.2, 0.64);
             drop.cubicTo(0.2, 0.5, 0.38, 0.35, 0.5, 0.1);
             Fill(p, drop, c);
         }},
        {"rock", [](QPainter& p, const QColor& c) {
             Fill(p, Polyline({{0.2, 0.78}, {0.14, 0.5}, {0.32, 0.24}, {0.62, 0.18}, {0.84, 0.4}, {0.82, 0.72},
                               {0.56, 0.84}, {0.2, 0.78}}),
                  c);
             // A darker crack across the stone's face.
             Stroke(p, Polyline({{0.32, 0.24}, {0.44, 0.5}, {0.82, 0.72}}), c.darker(160), 0.02);
         }},
        {"spiral", [](QPainter& p, const QColor& c) {
             QPainterPath spiral;
             for (int i = 0; i <= 60; ++i) {
                 // 61 points: the angle grows 0.3 radians a step and the radius from 0.02 to 0.02
                 // + 60 × 0.0065 = 0.41, about 2.9 turns in all.
                 const double angle = i * 0.3, radius = 0.02 + i * 0.0065;
                 const QPointF at(0.5 + radius * std::cos(angle), 0.5 + radius * std::sin(angle));
                 if (i == 0) spiral.moveTo(at);
                 else spiral.lineTo(at);
             }
             Stroke(p, spiral, c, 0.04);
         }},
        {"chain", [](QPainter& p, const QColor& c) {
             for (int link = 0; link < 4; ++link) {
                 QPainterPath ring;
                 // Four rings stepping 0.2 right and 0.13 down, from (0.2, 0.3) to (0.8, 0.69),
                 // each overlapping the next.
                 ring.addEllipse(QPointF(0.2 + link * 0.2, 0.3 + link * 0.13), 0.12, 0.07);
                 Stroke(p, ring, c, 0.035);
             }
         }},
        {"fist", [](QPainter& p, const QColor& c) {
             QPainterPath fist;
             fist.addRoundedRect(QRectF(0.24, 0.3, 0.5, 0.36), 0.08, 0.08);
             fist.addRect(QRectF(0.34, 0.64, 0.3, 0.26));
             Fill(p, fist.simplified(), c);
             // Three finger lines across the fist's top, in a darker shade.
             for (const double x : {0.36, 0.48, 0.6}) Stroke(p, Polyline({{x, 0.32}, {x, 0.46}}), c.darker(170), 0.02);
         }},
        {"wisp", [](QPainter& p, const QColor& c) {
             QPainterPath glow;
             glow.addEllipse(QPointF(0.5, 0.42), 0.26, 0.26);
             // A lighter glow, two trailing strokes below it, then the pale core drawn last over
             // the glow.
             Fill(p, glow, c.lighter(130));
             QPainterPath tail;
             tail.moveTo(0.36, 0.6);
             tail.cubicTo(0.3, 0.8, 0.5, 0.8, 0.44, 0.94);
             tail.moveTo(0.62, 0.6);
             tail.cubicTo(0.7, 0.78, 0.56, 0.82, 0.6, 0.92);
             Stroke(p, tail, c, 0.04);
             QPainterPath core;
             core.addEllipse(QPointF(0.5, 0.42), 0.1, 0.1);
             Fill(p, core, QColor(255, 255, 235));
         }},
        {"troll", [](QPainter& p, const QColor& c) {
             QPainterPath body;
             body.moveTo(0.16, 0.94);
             body.cubicTo(0.1, 0.5, 0.28, 0.36, 0.5, 0.36);
             body.cubicTo(0.72, 0.36, 0.9, 0.5, 0.84, 0.94);
             body.closeSubpath();
             // The head ellipse overlaps the body's top and simplified fuses them into one
             // outline.
             body.addEllipse(QPointF(0.5, 0.28), 0.17, 0.15);
             Fill(p, body.simplified(), c);
             QPainterPath eyes;
             eyes.addEllipse(QPointF(0.44, 0.26), 0.03, 0.03);
             eyes.addEllipse(QPointF(0.56, 0.26), 0.03, 0.03);
             Fill(p, eyes, QColor(250, 240, 120));
             Fill(p, Polyline({{0.42, 0.36}, {0.45, 0.42}, {0.48, 0.36}}), QColor(235, 230, 210));
             Fill(p, Polyline({{0.52, 0.36}, {0.55, 0.42}, {0.58, 0.36}}), QColor(235, 230, 210));
         }},
        {"imp", [](QPainter& p, const QColor& c) {
             QPainterPath body;
             body.addEllipse(QPointF(0.5, 0.36), 0.16, 0.15);
             body.addEllipse(QPointF(0.5, 0.66), 0.14, 0.2);
             Fill(p, body.simplified(), c);
             Fill(p, Polyline({{0.38, 0.28}, {0.3, 0.1}, {0.46, 0.24}}), c.darker(140));
             Fill(p, Polyline({{0.62, 0.28}, {0.7, 0.1}, {0.54, 0.24}}), c.darker(140));
             // side -1 and 1 mirror each wing about x = 0.5.
             for (const int side : {-1, 1}) {
                 Fill(p, Polyline({{0.5 + side * 0.12, 0.56}, {0.5 + side * 0.42, 0.4}, {0.5 + side * 0.34, 0.7},
                                   {0.5 + side * 0.12, 0.66}}),
                      c.darker(120));
             }
             QPainterPath eyes;
             eyes.addEllipse(QPointF(0.45, 0.35), 0.025, 0.025);
             eyes.addEllipse(QPointF(0.55, 0.35), 0.025, 0.025);
             Fill(p, eyes, QColor(255, 230, 90));
         }},
    };
    return glyphs;
}

void DrawGlyph(QPainter& painter, const std::string& name, const QRectF& box, const QColor& colour)
{
    const auto glyph = Glyphs().find(name);
    // An unknown name stops the run with EDemoSource naming it, rather than drawing nothing.
    if (glyph == Glyphs().end()) throw EDemoSource("no drawing named \"" + name + "\"");
    // save and restore keep the translation, scale and antialiasing from reaching the caller's
    // later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // Translating to the box's corner and then scaling by its size puts the glyph's (1, 1) on the
    // box's bottom right.
    painter.scale(box.width(), box.height());
    glyph->second(painter, colour);
    painter.restore();
}

// ---- Tiles: a background with a glyph ----

// A tile of a flat colour with a worn edge.
QImage Tile(int width, int height, TRgb base, uint32_t seed)
{
    return PixelImage(width, height, [&](int x, int y) {
        // edge is the distance to the nearest border over 3, capped at 1: border pixels keep 0.6
        // of the grainy colour and pixels 3 or more inside keep all of it.
        const double edge = std::min({x, y, width - 1 - x, height - 1 - y}) / 3.0;
        // The noise is read at twice the pixel position with the given seed, so equal seeds give
        // equal grain.
        return Scaled(base, (0.75 + 0.4 * Fbm(x * 2, y * 2, 4, 3, seed)) * (0.6 + 0.4 * std::min(edge, 1.0)));
    });
}

QImage GlyphTile(int size, TRgb base, const std::string& glyph, const QColor& colour, uint32_t seed)
{
    QImage image = Tile(size, size, base, seed);
    QPainter painter(&image);
    // The glyph fills the middle 80%: on a 32-pixel tile its box runs from (3.2, 3.2) to (28.8,
    // 28.8).
    DrawGlyph(painter, glyph, QRectF(size * 0.1, size * 0.1, size * 0.8, size * 0.8), colour);
    return image;
}

// A glyph on transparent surroundings.
QImage GlyphPicture(int width, int height, const std::string& glyph, const QColor& colour)
{
    // Blank gives the transparent ground; the glyph takes the whole picture.
    QImage image = Blank(width, height);
    QPainter painter(&image);
    DrawGlyph(painter, glyph, QRectF(0, 0, width, height), colour);
    return image;
}

uint32_t Seed(const std::string& name)
{
    // Each byte of the name is xored in and the result multiplied, wrapping in 32 bits, so the
    // seed depends on every character and on their order.
    uint32_t seed = 2166136261u;
    for (const char c : name) seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
    return seed;
}

// ---- Interface pictures ----

const TRgb cPanel = {60, 48, 36};
const QColor cIvory(236, 226, 200);
// The callers index these colours by element, 0 to 4.
const QColor cElementColours[] = {QColor(200, 200, 200), QColor(150, 110, 60), QColor(170, 220, 255),
                                  QColor(60, 120, 230), QColor(240, 100, 30)};

// A button in its three states: 0 normal (iron bands), 1 hovered (lighter, gold bands, a gold glyph), 2 pressed
// (darker, sunk behind a shadow, the glyph lower). A button with a caption has no glyph and is wide; an icon is
// square.
QImage Button(const std::string& glyph, int state)
{
    // state picks one entry of each of these three arrays, so it must be 0, 1 or 2.
    const double shade[] = {1.0, 1.45, 0.6};
    const TMetal bands[] = {cIron, cGold, {{70, 70, 76}, {20, 20, 24}}};
    const QColor glyphs[] = {cIvory, QColor(255, 222, 120), cIvory.darker(140)};
    // An empty glyph name makes a 128 × 32 caption button; any other makes a 64 × 64 icon.
    const int width = glyph.empty() ? 128 : 64, height = glyph.empty() ? 32 : 64;
    // The grain's seed comes from the glyph name, so a button's three states share one grain and
    // differ in shade, bands and glyph.
    QImage image = Tile(width, height, Scaled(cPanel, shade[state]), Seed(glyph));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    MetalBand(painter, QRectF(0, 0, width, 3), bands[state]);
    MetalBand(painter, QRectF(0, height - 3, width, 3), bands[state]);
    // Pressed: a 4-pixel shadow just under the top band.
    if (state == 2) painter.fillRect(QRectF(0, 3, width, 4), QColor(0, 0, 0, 120));
    // state / 2 * 3 is integer arithmetic: 0 for states 0 and 1 and 3 for state 2, which sinks the
    // glyph three pixels.
    if (!glyph.empty()) DrawGlyph(painter, glyph, QRectF(10, 8 + state / 2 * 3, 44, 44), glyphs[state]);
    return image;
}

// The picture with a metal band of the given width along each edge.
QImage Framed(QImage picture, const TMetal& metal, double band = 2)
{
    // The four bands overlap at the corners, which are painted twice.
    QPainter painter(&picture);
    const double w = picture.width(), h = picture.height();
    for (const QRectF& side :
         {QRectF(0, 0, w, band), QRectF(0, h - band, w, band), QRectF(0, 0, band, h), QRectF(w - band, 0, band, h)})
        MetalBand(painter, side, metal);
    return picture;
}

QImage Bar(TRgb colour)
{
    // Each row's brightness follows a sine over the 8 rows: the top row keeps about 0.70 of the
    // colour and the middle rows about 1.09, so the bar looks rounded.
    return PixelImage(64, 8, [&](int, int y) { return Scaled(colour, 0.6 + 0.5 * std::sin(cPi * (y + 0.5) / 8)); });
}

QImage Corner(bool right, bool bottom)
{
    QImage image = Blank(64, 64);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 6-pixel band on the far side starts at 58, so it ends at the 64-pixel edge.
    const double x = right ? 58 : 0, y = bottom ? 58 : 0;
    // One band runs along the top or bottom and one down the left or right, meeting at the chosen
    // corner.
    MetalBand(painter, QRectF(0, y, 64, 6), cGold);
    MetalBand(painter, QRectF(x, 0, 6, 64), cGold);
    return image;
}

// The HUD pictures of the quality folders, by name, with whether they keep alpha.
struct TNamedPicture {
    std::string name;
    bool alpha;
    QImage picture;
};

std::vector<TNamedPicture> InterfacePictures()
{
    // alpha tells PublishTexture whether to keep transparency: the pictures on a Blank ground, the
    // corners and the half-opaque black 16 × 16 "transp" square keep it, the tiles and bars do
    // not.
    std::vector<TNamedPicture> pictures = {
        {"ui_bg", false, Tile(64, 64, cPanel, 1)},
        // The tooltip's text is white: the box is dark.
        {"ui_tooltip", false, Framed(Tile(64, 32, {44, 36, 30}, 2), cGold)},
        {"transp", true, [] { QImage i = Blank(16, 16); i.fill(QColor(0, 0, 0, 128)); return i; }()},
        {"rf_scrollbg", false, Tile(64, 64, {200, 178, 130}, 3)},
        {"bar_bg", false, Bar({40, 34, 30})},
        {"hpbar", false, Bar({190, 30, 30})},
        {"mpbar", false, Bar({40, 70, 200})},
        // The experience bar: the gold indicator grows over a dark ground as experience comes.
        {"xpbar", false, Bar({40, 34, 30})},
        {"xpindic", false, Bar({200, 160, 40})},
        {"corner_tl", true, Corner(false, false)},
        {"corner_tr", true, Corner(true, false)},
        {"corner_bl", true, Corner(false, true)},
        {"spr_door", true, GlyphPicture(64, 64, "door", QColor(120, 80, 40))},
        {"spr_table", true, GlyphPicture(64, 64, "table", QColor(130, 90, 50))},
        {"fem_char", true, GlyphPicture(64, 64, "person", QColor(180, 90, 120))},
        {"mal_char", true, GlyphPicture(64, 64, "person", QColor(80, 110, 170))},
        {"unknown", true, GlyphPicture(32, 32, "question", cIvory)},
        {"keys_silver", true, GlyphPicture(32, 32, "key", QColor(220, 224, 235))},
        {"keys_gold", true, GlyphPicture(32, 32, "key", QColor(250, 214, 110))},
        {"keys_monster", true, GlyphPicture(32, 32, "skull", cIvory)},
    };
    // Each icon is its glyph in ivory on a 32-pixel panel tile whose grain is seeded by the icon's
    // name.
    const std::pair<const char*, const char*> icons[] = {
        {"ico_strength", "heart"}, {"ico_intelligence", "book"}, {"ico_speed", "boot"}, {"ico_endurance", "shield"},
        {"ico_sword", "sword"},    {"ico_bow", "bow"},           {"ico_armor", "armour"}, {"ico_magic", "wand"},
        {"iico_misc", "coin"},     {"iico_bow", "bow"},          {"iico_sword", "sword"}, {"iico_shield", "shield"},
        {"iico_wand", "wand"},     {"iico_helm", "hat"},
    };
    for (const auto& [name, glyph] : icons)
        pictures.push_back({name, false, GlyphTile(32, cPanel, glyph, cIvory, Seed(name))});
    const TMetal frames[] = {cIron, cSilver, cGold};
    // sframe_1 to sframe_3 are iron, silver and gold frames with 4-pixel bands round a transparent
    // middle.
    for (int frame = 1; frame <= 3; ++frame)
        pictures.push_back({"sframe_" + std::to_string(frame), true, Framed(Blank(64, 64), frames[frame - 1], 4)});
    // element_0 to element_4 are discs in the element colours.
    for (int element = 0; element <= 4; ++element)
        pictures.push_back(
            {"element_" + std::to_string(element), true, GlyphPicture(32, 32, "disc", cElementColours[element])});
    // "but" has no glyph and so becomes the wide caption button; each entry gives <prefix>_0, _1
    // and _2, 27 pictures in all.
    const std::pair<const char*, const char*> buttons[] = {
        {"but", ""}, {"male", "male"}, {"female", "female"}, {"search", "eye"}, {"oui", "arrow"},
        {"use", "heal"}, {"save", "quill"}, {"mnu", "list"},      {"jrn", "book"},
    };
    for (const auto& [prefix, glyph] : buttons)
        for (int state = 0; state <= 2; ++state)
            pictures.push_back({std::string(prefix) + "_" + std::to_string(state), false, Button(glyph, state)});
    return pictures;
}

// ---- The paper doll: body parts of both sexes, 64 x 128, on transparent surroundings ----

QImage BodyPart(const std::function<void(QPainter&)>& draw)
{
    // Every part is drawn on the same transparent 64 × 128 frame, so the parts line up when
    // layered; the dark 1-pixel pen set below outlines every Shape in the part.
    QImage image = Blank(64, 128);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 160), 1));
    draw(painter);
    return image;
}

void Shape(QPainter& painter, const QColor& colour, const std::function<void(QPainterPath&)>& build)
{
    QPainterPath path;
    build(path);
    painter.setBrush(colour);
    // simplified merges overlapping pieces, so the shared pen outlines only the outer edge.
    painter.drawPath(path.simplified());
}

// Each part by its file name stem, for a sex (0 male, 1 female). Heads and hair come in two variants each, so that
// the character screen's face and hair buttons have something to cycle through.
std::vector<std::pair<std::string, QImage>> BodyParts(int sex)
{
    // skins[v] and hairs[v] give each of the two variants its own skin and hair colour for the
    // sex; the arms use the first skin.
    const QColor skins[] = {sex ? QColor(236, 196, 170) : QColor(214, 170, 136),
                            sex ? QColor(176, 126, 96) : QColor(150, 104, 72)};
    const QColor hairs[] = {sex ? QColor(120, 60, 30) : QColor(60, 44, 30),
                            sex ? QColor(226, 196, 120) : QColor(160, 64, 30)};
    const QColor skin = skins[0];
    // waist narrows the torso's lower edge: a half-width of 12 × 0.8 = 9.6 pixels for women
    // against 12 for men.
    const double waist = sex ? 0.8 : 1.0;
    std::vector<std::pair<std::string, QImage>> parts;
    for (int v = 0; v <= 1; ++v) {
        const std::string n = std::to_string(v);
        const QColor hair = hairs[v];
        // The drawings capture the loop's locals by reference; BodyPart runs them before it
        // returns, while those locals still live.
        parts.push_back({"head_" + n, BodyPart([&](QPainter& p) {
                             // The second face is broader, with a squarer chin.
                             Shape(p, skins[v], [&](QPainterPath& s) {
                                 if (v) s.addRoundedRect(QRectF(20, 5, 24, 26), 9, 9);
                                 else s.addEllipse(QPointF(32, 18), 11, 13);
                             });
                             // Eyes and a mouth, which every hair style and beard leaves showing.
                             Shape(p, QColor(40, 30, 24), [](QPainterPath& s) {
                                 s.addEllipse(QPointF(28, 17), 1.6, 1.6), s.addEllipse(QPointF(36, 17), 1.6, 1.6);
                             });
                             Shape(p, skins[v].darker(150), [](QPainterPath& s) { s.addRect(29, 23, 6, 1); });
                         })});
        parts.push_back({"hair_" + n, BodyPart([&](QPainter& p) {
                             // A cap over the crown whose hairline arches above the brows: cropped close, or
                             // fuller with locks over the temples.
                             Shape(p, hair, [&](QPainterPath& s) {
                                 // The temples come down to 13 for variant 1 and 19 for variant 0,
                                 // and the hairline arches up to 7 or 9.
                                 const double temple = v ? 13 : 19, line = v ? 7 : 9;
                                 s.moveTo(20, temple);
                                 s.cubicTo(18, 0, 46, 0, 44, temple);
                                 s.lineTo(42, temple);
                                 s.quadTo(40, line, 32, line);
                                 s.quadTo(24, line, 22, temple);
                                 s.closeSubpath();
                                 if (v && sex) s.addEllipse(QPointF(32, 2), 7, 5); // a bun on top
                             });
                         })});
        parts.push_back({"haireb_" + n, BodyPart([&](QPainter& p) {
                             Shape(p, hair, [](QPainterPath& s) { s.addRect(25, 13, 5, 2), s.addRect(34, 13, 5, 2); });
                         })});
        parts.push_back({"hairbrd_" + n, BodyPart([&](QPainter& p) {
                             // Women get a beard picture as well, left transparent.
                             if (sex) return;
                             // Beards grow below the mouth.
                             Shape(p, hair, [&](QPainterPath& s) {
                                 if (v) s.addEllipse(QPointF(32, 29), 7, 4);
                                 else s.moveTo(22, 24), s.quadTo(32, 42, 42, 24), s.quadTo(32, 30, 22, 24);
                             });
                         })});
        parts.push_back({"hairb_" + n, BodyPart([&](QPainter& p) {
                             // Behind the head: the long hair falls to the shoulders.
                             Shape(p, hair.darker(130), [&](QPainterPath& s) {
                                 // Only women's variant 0 is the long fall to the shoulders; the
                                 // rest are an ellipse just behind the head.
                                 if (sex && !v) s.addRoundedRect(QRectF(17, 6, 30, 40), 12, 12);
                                 else s.addEllipse(QPointF(32, 22), v ? 12 : 14, v ? 12 : 16);
                             });
                         })});
    }
    // One hat and its back layer, drawn the same for both sexes.
    const std::pair<std::string, QImage> hats[] = {
        {"hat_0", BodyPart([](QPainter& p) {
             Shape(p, QColor(90, 70, 50),
                   [](QPainterPath& s) { s.addEllipse(QPointF(32, 10), 18, 4), s.addRect(24, 0, 16, 10); });
         })},
        {"hatb_0", BodyPart([](QPainter& p) {
             Shape(p, QColor(70, 54, 40), [](QPainterPath& s) { s.addEllipse(QPointF(32, 10), 16, 3); });
         })},
    };
    parts.insert(parts.end(), std::begin(hats), std::end(hats));
    const QColor cloth[] = {QColor(150, 140, 120), QColor(90, 110, 80), QColor(120, 60, 50), QColor(70, 80, 120),
                            QColor(110, 100, 130)};
    for (int i = 0; i <= 4; ++i) {
        parts.push_back({"torso_" + std::to_string(i), BodyPart([&](QPainter& p) {
                             Shape(p, cloth[i], [&](QPainterPath& s) {
                                 // A trapezoid from the shoulders at y 32 to the waist at y 76,
                                 // and two 48-pixel legs below it.
                                 s.moveTo(18, 32), s.lineTo(46, 32), s.lineTo(32 + 12 * waist, 76);
                                 s.lineTo(32 - 12 * waist, 76), s.closeSubpath();
                                 s.addRect(22, 76, 9, 48), s.addRect(33, 76, 9, 48);
                             });
                         })});
        parts.push_back(
            {"arms_" + std::to_string(i), BodyPart([&](QPainter& p) {
                 // Bare arms in the first skin, then sleeves over their top 14 pixels in the
                 // torso's cloth.
                 Shape(p, skin, [](QPainterPath& s) { s.addRect(10, 34, 7, 40), s.addRect(47, 34, 7, 40); });
                 Shape(p, cloth[i], [](QPainterPath& s) { s.addRect(10, 34, 7, 14), s.addRect(47, 34, 7, 14); });
             })});
    }
    // Armour 0 in a layer for each build (the doll wears the layer of its build): a studded jerkin, broader on a
    // stronger body.
    for (int build = 0; build <= 4; ++build)
        parts.push_back({"armor_0_" + std::to_string(build), BodyPart([&](QPainter& p) {
                             // half is 13 + build: build 0 is 26 pixels wide with studs in two
                             // columns (x 24 and 34), build 4 is 34 wide with three (x 20, 30 and
                             // 40); rows sit every 9 pixels from y 38 to 74.
                             const int half = 13 + build;
                             Shape(p, QColor(110, 76, 44),
                                   [&](QPainterPath& s) { s.addRect(32 - half, 32, 2 * half, 46); });
                             for (int y = 38; y < 76; y += 9)
                                 for (int x = 32 - half + 5; x < 32 + half - 3; x += 10)
                                     Shape(p, QColor(200, 200, 210),
                                           [&](QPainterPath& s) { s.addEllipse(QPointF(x, y), 2, 2); });
                         })});
    return parts;
}

QImage Wings(int kind)
{
    // kind runs 1 to 3 and picks colours[kind - 1].
    const QColor colours[] = {QColor(240, 240, 250), QColor(60, 30, 40), QColor(120, 200, 160)};
    return BodyPart([&](QPainter& p) {
        for (const int side : {-1, 1})
            Shape(p, colours[kind - 1], [&](QPainterPath& s) {
                // Each wing is a closed curve out from beside the back at x = 32 ± 6, mirrored by
                // side.
                s.moveTo(32 + side * 6, 40);
                s.cubicTo(32 + side * 40, 10, 32 + side * 34, 70, 32 + side * 8, 70);
                s.closeSubpath();
            });
    });
}

// ---- Sky boxes: a sky, ground and a band of clouds; set 0 at dusk, set 1 by day, set 2 in the morning ----

struct TSkyColours {
    TRgb zenith, horizon, ground;
};
const TSkyColours cSkies[] = {{{30, 40, 90}, {200, 120, 90}, {50, 44, 36}},
                              {{70, 130, 215}, {200, 222, 240}, {64, 84, 44}},
                              {{100, 140, 205}, {250, 196, 140}, {70, 78, 48}}};

QImage Sky(const TSkyColours& colours, int side)
{
    const TRgb zenith = colours.zenith, horizon = colours.horizon, ground = colours.ground;
    return PixelImage(64, 64, [&](int x, int y) {
        // Each face reads its own stretch of one noise, shifted 128 × side along x, so no face
        // repeats another.
        const double cloud = Fbm(x * 2 + side * 128, y * 2, 4, 4, 909);
        switch (side) {
        // The top is the zenith colour, whitened toward pale cloud only where the noise passes
        // 0.55.
        case 0: return Mix(zenith, {220, 220, 230}, std::max(0.0, cloud - 0.55)); // top
        case 1: return Scaled(ground, 0.7 + 0.5 * cloud);                         // bottom
        default: {
            // The four side faces: the upper 60% fades from zenith at y 0 to horizon at y 37.8,
            // with grainy ground below; at y 19 the mix is about half and half.
            const double t = y / 63.0;
            return t < 0.6 ? Mix(zenith, horizon, t / 0.6) : Scaled(ground, 0.8 + 0.3 * cloud);
        }
        }
    });
}

// The clouds plane spreads over the whole sky inside the box, and the game blends it by its alpha: white clouds,
// each pixel as opaque as its cloud is dense, on clear ground where the sky shows through.
QImage Clouds()
{
    // The clouds plane is published as side 6, so the shift of 6 × 128 follows the scheme Sky uses
    // for sides 0 to 5.
    constexpr int cSide = 6; // the clouds' own stretch of the noise
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Density is the noise stretched by 1.8, lowered by 0.6 and clamped to 0..1: noise 0.5
            // gives 0.3, alpha 77, and noise of 1/3 or less is fully clear.
            const double density = std::clamp(Fbm(x * 2 + cSide * 128, y * 2, 4, 4, 909) * 1.8 - 0.6, 0.0, 1.0);
            // The image is premultiplied, so the colour is scaled by its alpha before it is
            // stored.
            line[x] = qPremultiply(qRgba(240, 236, 230, static_cast<int>(density * 255 + 0.5)));
        }
    }
    return image;
}

// ---- Cards ----

// A card is as large as its background: the size the game shows it at by default.
constexpr int cCardWidth = 140, cCardHeight = 220;

// A card's background (the card editor's routine draws the card on it): a dark ground of the element's colour in
// a band of the skill's metal, a sunk window for the illustration at (14, 14)-(126, 92) and the skill's glyph in
// the corner, below the text.
QImage CardBackground(int skill, int element)
{
    // skill, 0 to 3, picks the band's metal and the corner glyph.
    const TMetal metals[] = {cIron, {{200, 150, 90}, {90, 56, 24}}, cSilver, cGold};
    const char* const glyphs[] = {"sword", "bow", "wand", "shield"};
    const QColor colour = cElementColours[element];
    // The ground is the element's colour at 0.3 brightness, and its grain seed 11 + element is
    // shared by the four skills' backgrounds of that element.
    const TRgb ground = Scaled({double(colour.red()), double(colour.green()), double(colour.blue())}, 0.3);
    QImage image = Framed(Tile(cCardWidth, cCardHeight, ground, 11 + element), metals[skill], 4);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The window's shade covers (12, 12) to (128, 94), two pixels beyond the illustration's place
    // on each side.
    painter.fillRect(QRectF(12, 12, 116, 82), QColor(0, 0, 0, 150));
    // The corner glyph's 22-pixel box starts 30 pixels in from the right and the bottom, at (110,
    // 190).
    DrawGlyph(painter, glyphs[skill], QRectF(cCardWidth - 30, cCardHeight - 30, 22, 22), colour.lighter(120));
    return image;
}

// A card's illustration: the drawing over a dusky backdrop that all cards share.
QImage Illustration(const std::string& drawing, const QColor& colour, const QImage& backdrop)
{
    // The copy leaves the shared backdrop as it was for the next card.
    QImage image = backdrop.copy();
    QPainter painter(&image);
    // The drawing fills (6, 6) to (58, 58) of the 64-pixel backdrop.
    DrawGlyph(painter, drawing, QRectF(6, 6, 52, 52), colour);
    return image;
}

} // namespace

void WriteContentPictures(const TDemoContent& content, TDemoOutput& output)
{
    for (const TNamedPicture& picture : InterfacePictures())
        PublishTexture(output, picture.name, picture.picture, picture.alpha);
    // The request form's dark background lies outside the quality folders.
    output.Publish("textures/trbg.tga", TgaFile(Tile(64, 64, {24, 20, 18}, 5), false));
    // Each sex's parts go under bodies/0/ or bodies/1/ and keep transparency.
    for (int sex = 0; sex <= 1; ++sex)
        for (const auto& [name, picture] : BodyParts(sex))
            PublishTexture(output, "bodies/" + std::to_string(sex) + "/" + name, picture, true);
    // Every part is drawn over the torso's whole frame (64 x 128: half as wide as high), so each is placed as the
    // whole torso box, 2100 x 4200 picture pixels at its middle (the doll draws them at the view's height / 4200).
    for (int sex = 0; sex <= 1; ++sex) {
        const std::string folder = "bodypartdata/" + std::to_string(sex) + "/";
        const std::string box[] = {"2100", "4200", "50", "50"};
        // torso_0 gets its own two-line file; the hat, heads, back hair and hair get the box
        // lines.
        output.Publish(folder + "torso_0.txt", LinesText({"1", "2"}));
        output.Publish(folder + "hat_0.txt", LinesText({box[0], box[1], box[2], box[3]}));
        for (int v = 0; v <= 1; ++v) {
            const std::string n = std::to_string(v);
            output.Publish(folder + "head_" + n + ".txt", LinesText({box[0], box[1], box[2], box[3]}));
            output.Publish(folder + "hairb_" + n + ".txt", LinesText({box[0], box[1], box[2], box[3]}));
            // Eyebrows for everyone, a beard for men.
            output.Publish(folder + "hair_" + n + ".txt",
                           LinesText({box[0], box[1], box[2], box[3], "-1", sex ? "0" : "-1"}));
        }
    }
    // Three wing pictures, wings_1 to wings_3, with transparency.
    for (int kind = 1; kind <= 3; ++kind)
        PublishTexture(output, "bodies/wings_" + std::to_string(kind), Wings(kind), true);
    const char* const sides[] = {"top", "bottom", "left", "right", "front", "back", "clouds"};
    // Three sets of seven faces; only the clouds plane, side 6, keeps alpha.
    for (int set = 0; set < static_cast<int>(std::size(cSkies)); ++set)
        for (int side = 0; side < 7; ++side)
            PublishTexture(output, "skyboxes/" + std::to_string(set) + "/" + sides[side],
                           side == 6 ? Clouds() : Sky(cSkies[set], side), side == 6);
    // An icon for each of the hundred timed effect types (the catalogue reads them all), a glyph and a hue apiece.
    const char* const effectGlyphs[] = {"star",  "heart", "shield", "fire", "eye",
                                        "skull", "boot",  "wand",   "book", "disc"};
    for (int effect = 1; effect <= 100; ++effect) {
        // The hue steps 37° an effect round the wheel: effect 1 is 37° and effect 10 wraps to 10°.
        // The glyphs cycle every ten, so effects 1, 11, 21 and so on draw the star.
        const QColor colour = QColor::fromHsv(effect * 37 % 360, 160, 230);
        const char* glyph = effectGlyphs[(effect - 1) % std::size(effectGlyphs)];
        // The effect's number seeds the tile's grain.
        PublishTexture(output, "effect_" + std::to_string(effect), GlyphTile(16, {30, 30, 40}, glyph, colour, effect),
                       false);
    }
    // The cards' backgrounds for each governing skill and element, and the illustrations; a card without a
    // drawing has none and shows "noimg.jpg". The card pictures themselves are drawn from these (DemoCards).
    for (int skill = 0; skill <= 3; ++skill)
        for (int element = 0; element <= 4; ++element)
            output.Publish("textures/cards/b" + std::to_string(skill) + "_" + std::to_string(element) + ".jpg",
                           JpegFile(CardBackground(skill, element)));
    // The shared backdrop mixes a dark and a warmer colour by the noise, weighted less toward the
    // bottom: the factor 1 - y / 128 falls to about 0.51 on the last row.
    const QImage backdrop = PixelImage(64, 64, [](int x, int y) {
        return Mix({30, 26, 40}, {90, 70, 60}, Fbm(x * 2, y * 2, 4, 4, 78) * (1 - y / 128.0));
    });
    // noimg.jpg is a dim question mark on the same backdrop.
    output.Publish("textures/cards/noimg.jpg", JpegFile(Illustration("question", cIvory.darker(160), backdrop)));
    for (std::size_t id = 0; id < content.cards.size(); ++id) {
        const TDemoEntry<card>& entry = content.cards[id];
        const std::string illustration = "textures/cards/h" + std::to_string(id) + ".jpg";
        // A card with no picture gets no illustration, and its path is withdrawn from the output
        // instead of published.
        if (entry.picture.empty()) {
            output.Withdraw(illustration);
            continue;
        }
        // The element is clamped to 0..4 before it indexes the colours, so element 7 takes colour
        // 4 and -1 takes colour 0.
        const QColor colour = cElementColours[std::clamp(entry.record.element, 0, 4)];
        output.Publish(illustration, JpegFile(Illustration(entry.picture, colour, backdrop)));
    }
    // xp.png is a gold star on a tile, written as PNG without alpha.
    output.Publish("textures/cards/en/xp.png",
                   PngFile(GlyphTile(64, {40, 30, 22}, "star", QColor(250, 214, 110), 6), false));
    // Perk icons are panel tiles with the perk's glyph in gold, their grain seeded by the perk's
    // number; a perk whose picture names no glyph stops the run in DrawGlyph.
    for (std::size_t id = 0; id < content.perks.size(); ++id)
        output.Publish("textures/perkicons/" + std::to_string(id) + ".tga",
                       TgaFile(GlyphTile(32, cPanel, content.perks[id].picture, QColor(250, 214, 110), id), false));
    // A hue a monster: the rat, the skeleton, the warden, the wisp, the troll and the imp, then round again.
    const QColor creature[] = {QColor(120, 100, 90), QColor(226, 220, 200), QColor(90, 40, 60),
                               QColor(170, 220, 240), QColor(80, 120, 70), QColor(230, 110, 40)};
    // The colours repeat every six monsters: monster 7 takes creature[1].
    for (std::size_t id = 0; id < content.monsters.size(); ++id)
        PublishTexture(output, "monsters/" + std::to_string(id),
                       GlyphPicture(64, 64, content.monsters[id].picture, creature[id % std::size(creature)]), true);
    // A sword or a bow is worn behind the paper doll in its item picture, which shows only its glyph there; the
    // other items keep their tile.
    const QColor itemColour(200, 170, 110);
    for (std::size_t id = 0; id < content.items.size(); ++id) {
        const TDemoEntry<loot>& item = content.items[id];
        // Worn items become a transparent glyph published with alpha; the rest get an opaque tile
        // seeded by the picture name, so items with the same drawing share a tile's grain.
        const bool worn = item.record.itmtype == 1 || item.record.itmtype == 2;
        PublishTexture(output, "items/" + std::to_string(id),
                       worn ? GlyphPicture(32, 32, item.picture, itemColour)
                            : GlyphTile(32, cPanel, item.picture, itemColour, Seed(item.picture)),
                       worn);
    }
}
