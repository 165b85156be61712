/*
 * Simulates the controller's serial command set: each trimmed line is offered to six handler
 * groups in a fixed order, and the first group that claims it builds the reply. The handlers read
 * and change the shared Device, meaning its registers, variables, program slots, recorder and
 * motion model. Answers are formatted with the framing helpers. A program download takes two
 * calls: "L" returns a reply with startsLoad set, and the text that follows is passed to
 * programLoaded. setBusy makes the listing command answer "Prg running" whatever is running.
 */
#include "sim/commanddispatcher.h"

#include "sim/replyformat.h"

namespace kelvanta::sim {

namespace {

// A bare acknowledgement with nothing framed, returned by every command that only changes state.
Reply ack() { return {acknowledgement()}; }
Reply answer(const QString& text) { return {frameReply(text)}; }
// "?" answers any line that no group claims, and any value that does not parse as hexadecimal.
Reply unknown() { return answer(QStringLiteral("?")); }

// Empty text is rejected, so "S" alone is not a rate command, while "S3" passes with "3".
bool isDigitText(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

}  // namespace

// Surrounding whitespace, the line ending included, is trimmed first; an empty line still gets an
// acknowledgement.
Reply CommandDispatcher::handle(const QString& line)
{
    const QString command = line.trimmed();
    if (command.isEmpty())
        return ack();
    if (command == u"cs")
        return {};  // clears the controller's line buffer; nothing is answered
    bool handled = false;
    // Order matters where commands share letters: query runs first, so "c" alone is the password
    // query while "c3" falls through to programs, and "dD" is answered as a query before setting
    // could take it as "D". Each group sets handled itself, and the first group to leave it true
    // wins.
    for (auto group : {&CommandDispatcher::query, &CommandDispatcher::recording, &CommandDispatcher::variables,
                       &CommandDispatcher::programs, &CommandDispatcher::motion, &CommandDispatcher::setting}) {
        Reply r = (this->*group)(command, &handled);
        if (handled)
            return r;
    }
    return unknown();
}

Reply CommandDispatcher::programLoaded(const QString& text)
{
    QString program = text;
    // Strips the line breaks that follow "L", so the stored program starts at its first command;
    // the loaded text then counts as program 0.
    while (program.startsWith(u'\r') || program.startsWith(u'\n'))
        program.remove(0, 1);
    m_device.state.ram = program;
    m_device.ramProgram = u'0';
    return ack();
}

QString CommandDispatcher::timesReply() const
{
    // Acceleration at 4, deceleration at 24 and in-position time-out at 34; 47 characters.
    const Registers& r = m_device.state.reg;
    // TM comes from the motion model's last move, not from a register, so it changes after every
    // move.
    return joinFields({field("TA", hex4(r.accelTime)), field("TM", hex4(m_device.motion.lastMoveTime())),
                       field("TD", hex4(r.decelTime)), field("TO", hex4(r.inPositionTimeout)),
                       field("TE", hex4(r.monitorTime))});
}

QString CommandDispatcher::limitsReply() const
{
    // Reverse at 4 and forward at 18 (8 digits), maximum speed at 32 (8), speed error at 46
    // (4) and the software-limit flag at 56 (4).
    const Registers& r = m_device.state.reg;
    return joinFields({field("RL", hex8(r.reverseLimit)), field("FL", hex8(r.forwardLimit)),
                       field("SW", hex8(r.maxSpeed)), field("SE", hex4(r.speedErrorLimit)),
                       field("LE", hex4(r.softLimits ? 1 : 0))});
}

// Every group follows the same pattern: it claims the command up front and gives the claim back at
// the end when nothing matched, returning an empty reply that handle ignores.
Reply CommandDispatcher::query(const QString& c, bool* handled)
{
    *handled = true;
    const DeviceState& s = m_device.state;
    const Registers& r = s.reg;
    const MotionModel& m = m_device.motion;
    if (c == u"dk") return answer(field("SK", hex8(r.stroke)));
    if (c == u"dz") return answer(s.identity);
    if (c == u"dx") return answer(field("PS", m_device.interpreter.paused() ? QStringLiteral("1") : QStringLiteral("0")));
    if (c == u"dR") return answer(field("SR", hex4(m_device.statusWord())));
    // Inputs, outputs and valves come in one answer; the device computes outputs and valves from
    // its state rather than storing them.
    if (c == u"di")
        return answer(joinFields({field("IP", hex4(s.inputs)), field("OP", hex4(m_device.outputWord())),
                                  field("VO", hex4(m_device.valveWord()))}));
    if (c == u"df") return answer(field("BC", hex8(m.brakeReading())));
    if (c == u"de") return answer(field("PE", hex8(m.positionError())));
    // Once "P" is sent, CP reports the pending target before "g" starts the move.
    if (c == u"p") return answer(joinFields({field("CP", hex8(m_device.reportedCommand())), field("AP", hex8(m.actualPosition()))}));
    if (c == u"dQ") return answer(joinFields({field("FH", s.faultCodes), field("PN", s.faultPrograms)}));
    if (c == u"eQ") {
        m_device.state.clearFaults();
        return ack();
    }
    if (c == u"dO") return answer(field("OR", QString::number(r.orientation)));
    // A rotary controller reports a fixed bore value in place of the register, written in
    // uppercase hexadecimal.
    if (c == u"db")
        return answer(field("BR", QString::number(m_device.state.mechanics.rotary ? RotaryBoreReply : r.bore, 16).toUpper()));
    if (c == u"dD") return answer(field("VL", QString::number(r.valves)));
    if (c == u"ds") return answer(field("SP", hex8(r.speed)));
    if (c == u"t") return answer(timesReply());
    if (c == u"ta") return answer(field("TA", hex4(r.accelTime)));
    if (c == u"td") return answer(field("TD", hex4(r.decelTime)));
    if (c == u"dB") return answer(field("BF", QString::number(r.flags)));
    if (c == u"dh") return answer(field("HT", hex4(r.holdingTorque)));
    if (c == u"dw") return answer(field("IB", hex4(r.band)));
    // The gain queries use line framing, unlike the answers around them.
    if (c == u"dP") return {frameLineReply(field("KP", hex4(r.kp)))};
    if (c == u"dI") return {frameLineReply(field("KI", hex4(r.ki)))};
    if (c == u"dV") return {frameLineReply(field("KV", hex4(r.kv)))};
    if (c == u"dt") return {frameLineReply(field("Kt", hex4(r.kt)))};
    if (c == u"dE") return answer(field("ME", hex4(r.monitorTime)));
    if (c == u"dm") return answer(limitsReply());
    if (c == u"dU") return answer(field("UN", QString::number(r.units)));
    if (c == u"c") return answer(field("PW", hex4(r.password)));
    if (c == u"dq") return answer(field("DQ", hex4(m_device.recorder.periodMs())));
    // DA is the recorder state as a number, followed directly by its armed code.
    if (c == u"dr")
        return answer(QStringLiteral("DA=") + QString::number(static_cast<int>(m_device.recorder.state()))
                      + m_device.recorder.armedCode());
    if (c == u"dM") {
        // VA is 0x8000 plus the selected index, so index 5 gives 8005 in four hex digits; the
        // selected variable's name and value follow.
        const Variable& v = s.variables[static_cast<size_t>(s.selectedVariable)];
        return answer(joinFields({field("VA", hex4(0x8000 + s.selectedVariable)), v.name + u'=' + hex8(v.value)}));
    }
    if (c == u"l") {
        // A program that the device runs internally, such as autotune, does not block the listing.
        if (m_busy || (m_device.interpreter.running() && !m_device.interpreter.internal()))
            return answer(QStringLiteral("Prg running"));
        // Normalises line ends: each "\r\n" collapses to "\r", trailing breaks are dropped, an
        // empty program lists as "EN", and every break becomes "\r\n" again. For example,
        // "A\rB\r\n" lists as "A\r\nB".
        QString listing = s.ram;
        listing.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
        while (listing.endsWith(u'\r'))
            listing.chop(1);
        if (listing.isEmpty())
            listing = QStringLiteral("EN");
        listing.replace(u'\r', QStringLiteral("\r\n"));
        return {frameLineReply(listing)};
    }
    *handled = false;
    return {};
}

Reply CommandDispatcher::recording(const QString& c, bool* handled)
{
    *handled = true;
    Recorder& rec = m_device.recorder;
    // "RF" arms mode 5, and "R1" to "R4" arm modes 1 to 4, the mode being the digit's code minus
    // '0'.
    if (c == u"RF") {
        rec.arm(5, m_device.motion);
        return ack();
    }
    if (c.size() == 2 && c[0] == u'R' && c[1] >= u'1' && c[1] <= u'4') {
        rec.arm(c[1].unicode() - '0', m_device.motion);
        return ack();
    }
    if (c.size() >= 2 && c[0] == u'S' && isDigitText(c.mid(1))) {
        rec.setExponent(c.mid(1).toInt());
        return ack();
    }
    // A recording still running is stopped before the dump; "u1" passes true to dump, and the
    // identity banner follows the data.
    if (c == u"u0" || c == u"u1") {
        if (rec.state() == Recorder::State::Recording)
            rec.disarm();
        return {rec.dump(c == u"u1") + banner(m_device.state.identity)};
    }
    *handled = false;
    return {};
}

Reply CommandDispatcher::variables(const QString& c, bool* handled)
{
    *handled = true;
    DeviceState& s = m_device.state;
    // "m8005" selects variable 5. Addresses outside 0x8000 to 0x803F leave the selection unchanged
    // but are still acknowledged.
    if (c.startsWith(u'm') && c.size() > 1) {
        const int address = parseHex(c.mid(1));
        if (address >= 0x8000 && address <= 0x803F)
            s.selectedVariable = address - 0x8000;
        return ack();
    }
    if (c == u"M*") {
        for (Variable& v : s.variables)
            v.value = 0;
        return ack();
    }
    // This must be checked before the hexadecimal "M" form below. It keeps up to eight letters and
    // digits and drops everything else, so "Mx pos_1" names the selected variable "pos1".
    if (c.startsWith(u"Mx")) {
        QString name;
        for (QChar ch : c.mid(2))
            if (ch.isLetterOrNumber() && name.size() < 8)
                name += ch;
        s.variables[static_cast<size_t>(s.selectedVariable)].name = name;
        return ack();
    }
    // "M*" and "Mx" are matched above, so only a value reaches this point, and it is stored in the
    // selected variable.
    if (c.startsWith(u'M') && c.size() > 1) {
        bool ok = false;
        const qint32 value = parseHex(c.mid(1), &ok);
        if (!ok)
            return unknown();
        s.variables[static_cast<size_t>(s.selectedVariable)].value = value;
        return ack();
    }
    if (c == u"yV") {
        if (!m_device.saveVariables())
            return answer(QStringLiteral("EEPROM error"));
        return ack();
    }
    *handled = false;
    return {};
}

Reply CommandDispatcher::programs(const QString& c, bool* handled)
{
    *handled = true;
    DeviceState& s = m_device.state;
    if (c == u"L") {
        Reply r;
        r.startsLoad = true;
        return r;
    }
    // J and C copy RAM into program slot n or demo slot n and persist the slots; j and c load a
    // slot into RAM. "j3" makes program 3 the RAM program, while a loaded demo counts as program
    // 0. Demo numbers at or above DemoLocations get "?".
    if (c.size() == 2 && c[1].isDigit() && (c[0] == u'J' || c[0] == u'j' || c[0] == u'C' || c[0] == u'c')) {
        const int n = c[1].unicode() - '0';
        const bool demo = c[0] == u'C' || c[0] == u'c';
        if (demo && n >= DemoLocations)
            return unknown();
        QString& slot = demo ? s.demos[static_cast<size_t>(n)] : s.programs[static_cast<size_t>(n)];
        if (c[0] == u'J' || c[0] == u'C') {
            slot = s.ram;
            if (!m_device.storePrograms())
                return answer(QStringLiteral("EEPROM error"));
        } else {
            s.ram = slot;
            m_device.ramProgram = demo ? u'0' : QChar(u'0' + n);
        }
        return ack();
    }
    // The error is cleared first so the program can start; runRam does nothing when RAM is empty.
    if (c == u"r") {
        m_device.clearError();
        m_device.runRam();
        return ack();
    }
    if (c == u"q") {
        m_device.interpreter.stop();
        return ack();
    }
    *handled = false;
    return {};
}

Reply CommandDispatcher::motion(const QString& c, bool* handled)
{
    *handled = true;
    Device& d = m_device;
    if (c == u"s") {
        d.clearError();
        return ack();
    }
    if (c == u"g") {
        d.go();
        return ack();
    }
    // "e1" jogs with direction 1 and "e0" with direction 0, passed to the device as they are.
    if (c == u"e1" || c == u"e0") {
        d.jog(c == u"e1" ? 1 : 0);
        return ack();
    }
    if (c == u"x" || c == u"X") {
        d.stopAll(c == u"X");
        return ack();
    }
    if (c == u"h0" || c == u"h1") {
        d.setPendingHoming(c == u"h1" ? 1 : 0);
        return ack();
    }
    // Reset reloads the settings from EEPROM. The banner goes out only after 1000 ms, and restarts
    // tells the caller that the controller ignores input in the meantime.
    if (c == u"Q") {
        d.reset();
        Reply r;
        r.bytes = banner(d.state.identity);
        r.delayMs = 1000;
        r.restarts = true;
        return r;
    }
    // "AU" and "Au" differ only in the case of the second letter, which sets forward. Digit 2
    // selects load 1 and digit 0 selects load 0, so "AT" behaves like "Au0".
    if ((c.startsWith(u"AU") || c.startsWith(u"Au")) && c.size() == 3 && (c[2] == u'0' || c[2] == u'2')) {
        d.startAutotune(c[1] == u'U', c[2] == u'2' ? 1 : 0);
        return ack();
    }
    if (c == u"AT") {
        d.startAutotune(false, 0);
        return ack();
    }
    // This only records the target; nothing moves until "g".
    if (c.startsWith(u'P') && c.size() > 1) {
        bool ok = false;
        const qint32 target = parseHex(c.mid(1), &ok);
        if (!ok)
            return unknown();
        d.setPendingMove(target);
        return ack();
    }
    if (c.startsWith(u'n') && c.size() > 1) {
        bool ok = false;
        const qint32 mask = parseHex(c.mid(1), &ok);
        if (!ok)
            return unknown();
        // Only the low four bits become outputs, so "n1F" sets 0x0F.
        d.state.outputs = static_cast<quint8>(mask & 0x0F);
        return ack();
    }
    *handled = false;
    return {};
}

Reply CommandDispatcher::setting(const QString& c, bool* handled)
{
    *handled = true;
    Registers& r = m_device.state.reg;
    if (c == u"y") {
        // Saving is refused while the motion model is busy.
        if (m_device.motion.busy())
            return answer(QStringLiteral("moving"));
        if (!m_device.saveSettings())
            return answer(QStringLiteral("EEPROM error"));
        return ack();
    }
    if (c == u"L1" || c == u"L0") {
        r.softLimits = c == u"L1";
        return ack();
    }
    if (c == u"U0" || c == u"U1") {
        r.units = c == u"U1" ? 1 : 0;
        return ack();
    }

    // Letters, then a hexadecimal value.
    struct Write {
        const char* letters;
        qint32* target;
    };
    // Orientation, bore, valves and flags live in narrower fields, so they are written through
    // 32-bit copies and normalised afterwards.
    qint32 wideOrientation = r.orientation, wideBore = r.bore, wideValves = r.valves, wideFlags = r.flags;
    const Write writes[] = {
        {"CO", &r.password},       {"TA", &r.accelTime},   {"TD", &r.decelTime},     {"TO", &r.inPositionTimeout},
        {"k", &r.stroke},          {"O", &wideOrientation}, {"o", &wideBore},         {"D", &wideValves},
        {"V", &r.speed},           {"H", &r.holdingTorque}, {"W", &r.band},           {"K", &r.kp},
        {"I", &r.ki},              {"Y", &r.kv},            {"G", &r.kt},             {"i", &r.monitorTime},
        {"B", &wideFlags},         {"a", &r.reverseLimit},  {"A", &r.forwardLimit},   {"v", &r.maxSpeed},
        {"w", &r.speedErrorLimit},
    };
    // The first prefix match wins, and the remainder must be non-empty hexadecimal or the answer
    // is "?". Matching is case sensitive, so "k" and "K", or "i" and "I", write different
    // registers.
    for (const Write& w : writes) {
        const QLatin1String letters(w.letters);
        if (!c.startsWith(letters) || c.size() == letters.size())
            continue;
        bool ok = false;
        const qint32 value = parseHex(c.mid(letters.size()), &ok);
        if (!ok)
            return unknown();
        *w.target = value;
        // This normalisation runs after any write from the table, not just the matched field.
        // Orientation and valves become 0 or 1, bore keeps only the value 1, and flags keep bits 0
        // and 3, so "B0F" stores 9.
        r.orientation = wideOrientation != 0 ? 1 : 0;
        if (!m_device.state.mechanics.rotary)  // a rotary controller knows its own piston
            r.bore = wideBore == 1 ? 1 : 0;
        r.valves = wideValves != 0 ? 1 : 0;
        r.flags = wideFlags & 9;
        // Holding torque is clamped to 0 through 108 and handed to the motion model at once;
        // "H100" (256) stores 108.
        if (w.target == &r.holdingTorque) {
            r.holdingTorque = qBound(0, r.holdingTorque, 108);
            m_device.motion.setHoldingTorque(r.holdingTorque);
        }
        return ack();
    }
    *handled = false;
    return {};
}

}  // namespace kelvanta::sim
