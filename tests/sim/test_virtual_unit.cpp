#include "sim/virtual_d2xx.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Lowest byte first: le(300, 4) gives 2C 01 00 00. A width below 4 drops the high bytes; one above
// 4 would shift past the value's 32 bits.
QByteArray le(std::uint32_t value, int width) {
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

// A frame as the program builds it: header, payload, complemented checksum.
QByteArray frame(int code, const QByteArray &payload = {}) {
    // The length is given because the magic ends in a zero byte that belongs to it.
    QByteArray bytes("HDRV1.0\0", 8);
    // Total length at offset 8, header size at 10, code at 12 and checksum at 14. The checksum is
    // zero while the sum is taken and filled in afterwards.
    bytes += le(16 + payload.size(), 2) + le(16, 2) + le(code, 2) + le(0, 2) + payload;
    // Storing the complement makes the sum over a finished frame 0xFFFF. For frame(0) the words
    // add up to 0xC91B, the complement is 0x36E4, and the frame ends in E4 36.
    const std::uint16_t sum = static_cast<std::uint16_t>(~VirtualUnit::checksum(bytes));
    bytes[14] = static_cast<char>(sum & 0xFF);
    bytes[15] = static_cast<char>(sum >> 8);
    return bytes;
}

std::uint16_t field(const QByteArray &frame, int offset) {
    // The bytes go through an unsigned type first, as char may be signed: a length of 140 is
    // stored as 8C 00, and a negative 8C would fill the upper byte with ones.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(frame[offset]) |
                                      static_cast<std::uint8_t>(frame[offset + 1]) << 8);
}

TEST(VirtualUnitText, ASetFollowedByItsQueryReturnsWhatWasSet) {
    // Five values of four bytes, 20 in all, the fixed size of a point in a command.
    const QByteArray point = QByteArray("\xE4\xFF\xFF\xFF", 4) + le(554512300u | 0x80000000u, 4) + le(1, 4) +
                             le(250, 4) + le(600, 4);
    // The set command carries these five bytes and 16 more, while the query returns only the five.
    // In the table the 16 are all '$', so the unit must find the end by length and not by the
    // first terminator.
    const QByteArray input("\x5A\x0A\x04\x00\x00", 5);
    // Requests that contain a zero byte are given with their length, since a plain literal would
    // be cut there. The replies differ by family: some echo the setting, some return its raw bytes
    // and some say SET_OK.
    const struct {
        QByteArray set, setReply, query, queryReply;
    } cases[] = {
        {"DHCP=0;$", "DHCP=0;", "GDHCP$", "DHCP=0;"},
        {"AUTH=1;$", "AUTH=1;", "GAUTH$", "AUTH=1;"},
        {"WFPOINT=Depot 7;$", "WFPOINT=Depot 7;", "GWFPOINT$", "WFPOINT=Depot 7;"},
        {"SERIP=10.0.0.1;$", "SERIP=10.0.0.1;", "GSERIP$", "SERIP=10.0.0.1;"},
        {"SERPORT=2224;$", "SERPORT=2224;", "GSERPORT$", "SERPORT=2224;"},
        {"DEVIP=10.0.0.9;$", "DEVIP=10.0.0.9;", "GDEVIP$", "DEVIP=10.0.0.9;"},
        {"NETMASK=255.0.0.0;$", "NETMASK=255.0.0.0;", "GNETMASK$", "NETMASK=255.0.0.0;"},
        {"DEFGW=10.0.0.254;$", "DEFGW=10.0.0.254;", "GDEFGW$", "DEFGW=10.0.0.254;"},
        // Key bytes that hold the terminators themselves.
        {QByteArray("WKEY=1:a$;\0z;$", 14), QByteArray("WKEY=1:a$;\0z;", 13), "GWKEY$",
         QByteArray("WKEY=1:a$;\0z;", 13)},
        {"WKEY=2:ABCDEFGHIJKLM;$", "WKEY=2:ABCDEFGHIJKLM;", "GWKEY$", "WKEY=2:ABCDEFGHIJKLM;"},
        {"WKEY=0:;$", "WKEY=0:;", "GWKEY$", "WKEY=0:;"},
        {"FL_SET_RATE,300,0$", le(300, 4), "FL_GET_RATE$", le(300, 4)},
        {"GSM_SET_PERIODSEND,-1$", le(0xFFFFFFFF, 4), "GSM_GET_PERIODSEND$", le(0xFFFFFFFF, 4)},
        {"FL_SET_ADD_R,20$", le(20, 2), "FL_GET_ADD_R$", le(20, 2)},
        {"FL_SET_COUNT_R,69136$", le(69136, 4), "FL_GET_COUNT_R$", le(69136, 4)},
        {"GSM_SET_PASSWORD,PASS5678$", "SET_OK", "GSM_GET_PASSWORD$", "PASS5678"},
        {"FL_CHANGE_NDIST,0$", "NDIST=0", "FL_GET_NDIST$", "NDIST=0"},
        {"FL_SET_MODE,0$", "MODE=0", "FL_GET_MODE$", "MODE=0"},
        {"FL_CHANGE_WIDE,0$", "RWIDE=0", "FL_GET_WIDE$", "RWIDE=0"},
        {"GSM_SET_SMS,3," + input + QByteArray(16, '$') + "$", "SET_OK", "GSM_GET_SMS,3$", input},
        {"GSM_SET_CPOINT2," + point + "$", "SET_OK", "GSM_GET_CPOINT2$", point},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set.toHex().constData());
        // A new unit for every case, so no answer can come from an earlier case's setting.
        VirtualUnit unit;
        EXPECT_EQ(unit.receive(c.set), c.setReply);
        EXPECT_EQ(unit.receive(c.query), c.queryReply);
        EXPECT_TRUE(unit.unexpected().isEmpty());
        // Exactly two requests, byte for byte: a '$' inside a key or a point must not have split
        // one into several.
        EXPECT_EQ(unit.requests(), (QList<QByteArray>{c.set, c.query}));
    }
}

TEST(VirtualUnitText, AnswersQueriesAtTheirSizes) {
    VirtualUnit unit;
    unit.firmwareVersion = "1.02";
    // A cleared input answers EMPTY, which is five bytes like a real input, so the size alone does
    // not tell them apart.
    unit.settings.inputs[0].clear();
    const struct {
        QByteArray query;
        int size;
        QByteArray start;
    } cases[] = {
        {"FL_READ_VERSION$", 9, "WIFI-1.02"},
        {"FL_GET_RATE$", 4, {}},
        {"GSM_GET_PERIODSEND$", 4, {}},
        {"FL_GET_ADD_R$", 2, {}},
        {"FL_GET_COUNT_R$", 4, {}},
        {"GSM_GET_PASSWORD$", 8, {}},
        {"FL_GET_NDIST$", 7, "NDIST="},
        {"FL_GET_MODE$", 6, "MODE="},
        {"FL_GET_WIDE$", 7, "RWIDE="},
        {"GSM_GET_SMS,1$", 5, "EMPTY"},
        {"GSM_GET_SMS,4$", 5, {}},
        {"GSM_GET_CPOINT1$", 20, {}},
        {"GSM_GET_CPOINT3$", 20, {}},
        {"GSM_SET_SERNUM,00123$", 6, "SET_OK"},
        {"DEVMAC=00 50 25 01 0a ff;$", 25, "DEVMAC=00 50 25 01 0a ff;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.constData());
        const QByteArray reply = unit.receive(c.query);
        EXPECT_EQ(reply.size(), c.size);
        // Where the table gives no start, an empty prefix matches anything and only the size is
        // checked.
        EXPECT_TRUE(reply.startsWith(c.start));
    }
    // The last two cases of the table were set commands on this same unit, and their values must
    // have stayed.
    EXPECT_EQ(unit.settings.serialNumber, "00123");
    EXPECT_EQ(unit.settings.network.value("DEVMAC"), "00 50 25 01 0a ff");
    EXPECT_TRUE(unit.unexpected().isEmpty());

    // A command the unit does not know gets no reply and is listed in unexpected(), in the order
    // of arrival.
    EXPECT_EQ(unit.receive("GDEVMAC$"), QByteArray()) << "the address is only ever set";
    EXPECT_EQ(unit.receive("FL_NO_SUCH$"), QByteArray());
    EXPECT_EQ(unit.unexpected(), (QList<QByteArray>{"GDEVMAC$", "FL_NO_SUCH$"}));
}

TEST(VirtualUnitText, RequestsMayArriveInPieces) {
    VirtualUnit unit;
    EXPECT_EQ(unit.receive("GSM_SET_CPOINT1,"), QByteArray());
    EXPECT_EQ(unit.receive(QByteArray(10, '$')), QByteArray());
    // The point's 20 bytes are complete after the first ten here, and the next '$' ends the
    // command. The rest of the piece is a second command, so one call returns both answers joined.
    EXPECT_EQ(unit.receive(QByteArray(10, '$') + "$FL_GET_MODE$"), "SET_OKMODE=1");

    // Without the discard the next request would be read as FL_GET_GDHCP$.
    unit.receive("FL_GET_");
    unit.discardPending();
    EXPECT_EQ(unit.receive("GDHCP$"), "DHCP=1;");
}

TEST(VirtualUnitDebugLog, SizeChunksPointerAndClear) {
    VirtualUnit unit;
    // An empty log has size 0 and its pointer at 0x40000000; with content the pointer is
    // 0x40001000 plus the log's length, so 260 bytes give 0x40001104.
    EXPECT_EQ(unit.receive("DEBUG_LOG_SIZE$"), le(0, 4));
    EXPECT_EQ(unit.receive("DEBUG_GET_PTR$"), le(0x40000000, 4));

    unit.debugLog = QByteArray(260, 'L');
    // Marks the first byte of the second chunk, so that reading from one byte too early or too
    // late shows.
    unit.debugLog[250] = 'M';
    EXPECT_EQ(unit.receive("DEBUG_LOG_SIZE$"), le(260, 4));
    EXPECT_EQ(unit.receive("DEBUG_READ_LOG,0,250$"), QByteArray(250, 'L'));
    EXPECT_EQ(unit.receive("DEBUG_READ_LOG,250,10$"), "M" + QByteArray(9, 'L'));
    // Only bytes 255 to 259 exist; the other five asked for come back as 0xFF, and the reply keeps
    // the requested length.
    EXPECT_EQ(unit.receive("DEBUG_READ_LOG,255,10$"), QByteArray(5, 'L') + QByteArray(5, '\xFF'));
    EXPECT_EQ(unit.receive("DEBUG_READ_LOG,260,0$"), QByteArray());
    EXPECT_EQ(unit.receive("DEBUG_GET_PTR$"), le(0x40001000 + 260, 4));

    // The unit can be made to report a size and a pointer that do not fit its log, which still
    // holds 260 bytes.
    unit.reportedLogSize = 4000;
    unit.debugPointer = 0x40000010;
    EXPECT_EQ(unit.receive("DEBUG_LOG_SIZE$"), le(4000, 4));
    EXPECT_EQ(unit.receive("DEBUG_GET_PTR$"), le(0x40000010, 4));

    EXPECT_EQ(unit.receive("DEBUG_CLEAR_LOG$"), "CLEARED\r\n");
    EXPECT_TRUE(unit.debugLog.isEmpty());
    // Clearing also drops the reported size of 4000 set above, not just the log's bytes.
    EXPECT_EQ(unit.receive("DEBUG_LOG_SIZE$"), le(0, 4));
    EXPECT_TRUE(unit.unexpected().isEmpty());
}

TEST(VirtualUnitFaults, ShapeTheNormalReply) {
    // The normal reply is the seven bytes DHCP=0;. WrongEcho, Empty and AllOnes keep that length,
    // ShortReply loses the last byte and ExtraBytes adds two.
    const struct {
        Fault fault;
        QByteArray reply;
    } cases[] = {
        {Fault::NoReply, {}},          {Fault::ShortReply, "DHCP=0"}, {Fault::ExtraBytes, "DHCP=0;\x5A\xA5"},
        {Fault::WrongEcho, "XHCP=0;"}, {Fault::Empty, "EMPTY  "},     {Fault::AllOnes, QByteArray(7, '\xFF')},
    };
    for (const auto &c : cases) {
        VirtualUnit unit;
        // The name is matched from the start of the request, so GDHCP, which merely contains it,
        // is answered normally.
        unit.setFault("DHCP", c.fault);
        EXPECT_EQ(unit.receive("DHCP=0;$"), c.reply) << static_cast<int>(c.fault);
        // Only the named command is touched; a lost command has no effect.
        EXPECT_EQ(unit.receive("GDHCP$"), c.fault == Fault::NoReply ? "DHCP=1;" : "DHCP=0;");
    }
}

TEST(VirtualUnitFaults, MatchByNameOrExactRequestAndCountDown) {
    VirtualUnit unit;
    // A full request with its '$' matches only itself, and the count of 2 goes down only when it
    // matches: the query for input 1 in between uses nothing up.
    unit.setFault("GSM_GET_SMS,2$", Fault::NoReply, 2);
    // A name without an end covers CPOINT1 and CPOINT3 alike, and without a count the fault stays.
    unit.setFault("GSM_GET_CPOINT", Fault::Empty);
    EXPECT_EQ(unit.receive("GSM_GET_SMS,2$"), QByteArray());
    EXPECT_EQ(unit.receive("GSM_GET_SMS,1$").size(), 5);
    EXPECT_EQ(unit.receive("GSM_GET_SMS,2$"), QByteArray());
    EXPECT_EQ(unit.receive("GSM_GET_SMS,2$").size(), 5);
    // The EMPTY text is padded with spaces to the 20 bytes of a normal point.
    EXPECT_EQ(unit.receive("GSM_GET_CPOINT1$"), "EMPTY" + QByteArray(15, ' '));
    EXPECT_EQ(unit.receive("GSM_GET_CPOINT3$"), "EMPTY" + QByteArray(15, ' '));

    // A lost set command changes nothing.
    unit.setFault("SERIP", Fault::NoReply, 1);
    unit.receive("SERIP=1.1.1.1;$");
    EXPECT_EQ(unit.settings.network.value("SERIP"), "192.168.0.10");
    // The request is still logged although its reply and its effect were lost.
    EXPECT_EQ(unit.countOf("SERIP=1.1.1.1;$"), 1);
}

TEST(VirtualUnitFrames, KnownHeaderAndChecksum) {
    const QByteArray expected = QByteArray::fromHex("48445256312E3000100010000000E436");
    EXPECT_EQ(frame(0), expected);
    // A code larger by one raises the sum by one, so the stored complement falls from E4 36 to E3
    // 36.
    EXPECT_EQ(frame(1).right(4), QByteArray::fromHex("0100E336"));
    EXPECT_EQ(VirtualUnit::checksum(expected), 0xFFFF);
    // An odd length adds its last byte as the low byte of a final word.
    EXPECT_EQ(VirtualUnit::checksum(QByteArray("\x01\x02\x03", 3)), 0x0204);
    // 0xFFFF + 0x0001 overflows 16 bits and the carry is added back in, giving 1; dropping the
    // carry would give 0.
    EXPECT_EQ(VirtualUnit::checksum(QByteArray("\xFF\xFF\x01\x00", 4)), 0x0001);
}

// Records as the program writes them: every field in use, reserved bytes zero.
QByteArray hexRecord(const char *hex) {
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}
// The index is the record's number, and adding 128 gives the code that writes it. The records are
// 28, 124, 20 and 60 bytes long. Record 2 is four inputs of 5 bytes and record 3 is three points
// of 20, which is how later tests cut them up.
const QByteArray kRecords[4] = {
    hexRecord("1e00 0000 3c00 100e 0807 14") + QByteArray(17, '\0'),
    hexRecord("2c010000 4658336b394c7132 00 cb007119 00 b0080000 313233343500 005025003039 00 00"
              "c0a80132 00 ffffff00 00 c0a80101 00 02 0011aabbccddeeff0011223344 0000") +
        QByteArray("depot-wifi").leftJustified(36, '\0') +
        hexRecord("01 01 02 1e05 0000 170f 2c010000 3c000000 100e0000"),
    hexRecord("61 00020000 4c 2c110000 65 00000000 7b 00000000"),
    hexRecord("fdffffff ac050d21 6c4b2816 64000000 2c010000"
              "ffffffff 38e5a423 60f82011 c8000000 3c000000"
              "e4ffffff 40000080 e0d09c1d 96000000 b4000000"),
};

TEST(VirtualUnitFrames, WriteThenReadReturnsWhatWasWritten) {
    for (int record = 0; record < 4; ++record) {
        SCOPED_TRACE(record);
        VirtualUnit unit;
        const QByteArray &payload = kRecords[record];
        // Stops on a mistyped record before its wrong size shows up as a puzzling error reply.
        ASSERT_EQ(payload.size(), ParameterRecordSizes[static_cast<std::size_t>(record)]);

        // Sent in 64-byte chunks, as the program does.
        const QByteArray request = frame(128 + record, payload);
        QByteArray reply;
        // Record 1 makes a frame of 140 bytes, sent as 64, 64 and 12. The unit must stay silent
        // until the last piece, as anything sent sooner would end up in reply too.
        for (int at = 0; at < request.size(); at += 64)
            reply += unit.receive(request.mid(at, 64));
        // A write is confirmed by a frame with the same code and no payload.
        EXPECT_EQ(reply, frame(128 + record));
        EXPECT_EQ(unit.record(record).toHex(), payload.toHex());

        reply = unit.receive(frame(record));
        EXPECT_EQ(reply, frame(record, payload));
        EXPECT_EQ(unit.requests(), (QList<QByteArray>{request, frame(record)}));
        // Binary frames must not leak into the log of text commands.
        EXPECT_TRUE(unit.textRequests().isEmpty());
    }
}

// One unit has one configuration: what the records write, the text queries answer, and what the
// text commands set, the records read (firmware can change under the demo).
TEST(VirtualUnitMemory, RecordsWrittenAreWhatTheTextQueriesAnswer) {
    VirtualUnit unit;
    // All four records go into one unit, so the queries below also show that no record overwrites
    // another's settings.
    for (int record = 0; record < 4; ++record)
        unit.receive(frame(128 + record, kRecords[record]));
    // FL_GET_COUNT_R packs two 16-bit values in one: 3600 in the low half and 1800 in the high
    // half give 10 0E 08 07, the same bytes as in record 0.
    const struct {
        QByteArray query, reply;
    } cases[] = {
        {"FL_GET_RATE$", le(30, 4)},
        {"FL_GET_ADD_R$", le(60, 2)},
        {"FL_GET_COUNT_R$", le(3600 | 1800u << 16, 4)},
        {"FL_GET_NDIST$", "NDIST=1"},
        {"FL_GET_MODE$", "MODE=0"},
        {"FL_GET_WIDE$", "RWIDE=1"},
        {"GSM_GET_PERIODSEND$", le(300, 4)},
        {"GSM_GET_PASSWORD$", "FX3k9Lq2"},
        {"GSERIP$", "SERIP=203.0.113.25;"},
        {"GSERPORT$", "SERPORT=2224;"},
        {"GDHCP$", "DHCP=0;"},
        {"GDEVIP$", "DEVIP=192.168.1.50;"},
        {"GNETMASK$", "NETMASK=255.255.255.0;"},
        {"GDEFGW$", "DEFGW=192.168.1.1;"},
        {"GWKEY$", "WKEY=2:" + hexRecord("0011aabbccddeeff0011223344") + ";"},
        {"GWFPOINT$", "WFPOINT=depot-wifi;"},
        {"GAUTH$", "AUTH=1;"},
        {"GSM_GET_SMS,2$", hexRecord("4c2c110000")},
        {"GSM_GET_CPOINT2$", kRecords[3].mid(20, 20)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        // Compared in hexadecimal so that a failure on raw bytes can be read.
        EXPECT_EQ(unit.receive(c.query).toHex(), c.reply.toHex());
    }
    EXPECT_EQ(unit.settings.serialNumber, "12345");
    EXPECT_EQ(unit.settings.network.value("DEVMAC"), "00 50 25 00 30 39");
    EXPECT_TRUE(unit.unexpected().isEmpty());
}

TEST(VirtualUnitMemory, TextSettingsAreWhatTheRecordsRead) {
    VirtualUnit unit;
    // The same values as in kRecords, this time set one by one, so the records read afterwards can
    // be compared with those constants.
    for (const QByteArray &set :
         {QByteArray("FL_SET_RATE,30,0$"), QByteArray("FL_SET_ADD_R,60$"),
          QByteArray("FL_SET_COUNT_R,") + QByteArray::number(3600 | 1800 << 16) + "$",
          QByteArray("FL_CHANGE_NDIST,1$"), QByteArray("FL_SET_MODE,0$"), QByteArray("FL_CHANGE_WIDE,1$"),
          QByteArray("GSM_SET_PERIODSEND,300$"), QByteArray("GSM_SET_PASSWORD,FX3k9Lq2$"),
          QByteArray("GSM_SET_SERNUM,12345$"), QByteArray("DHCP=0;$"), QByteArray("AUTH=1;$"),
          QByteArray("SERIP=203.0.113.25;$"), QByteArray("SERPORT=2224;$"),
          QByteArray("DEVIP=192.168.1.50;$"), QByteArray("NETMASK=255.255.255.0;$"),
          QByteArray("DEFGW=192.168.1.1;$"), QByteArray("DEVMAC=00 50 25 00 30 39;$"),
          QByteArray("WFPOINT=depot-wifi;$"), "WKEY=2:" + hexRecord("0011aabbccddeeff0011223344") + ";$"})
        unit.receive(set);
    // Inputs are numbered from 1 but stored from 0: input 2 takes bytes 5 to 9 of record 2. The
    // command needs 16 more bytes after these five, sent here as zeros.
    for (int n = 1; n <= 4; ++n)
        unit.receive("GSM_SET_SMS," + QByteArray::number(n) + "," + kRecords[2].mid(5 * (n - 1), 5) +
                     QByteArray(16, '\0') + "$");
    // Point 2 takes bytes 20 to 39 of record 3; the point's number is part of the command's name.
    for (int n = 1; n <= 3; ++n)
        unit.receive("GSM_SET_CPOINT" + QByteArray::number(n) + "," + kRecords[3].mid(20 * (n - 1), 20) +
                     "$");
    // A command the unit did not recognise would change nothing, so this is checked before the
    // records are compared.
    EXPECT_TRUE(unit.unexpected().isEmpty());

    EXPECT_EQ(unit.receive(frame(0)), frame(0, kRecords[0]));
    // The schedule and the network type only the records carry: the unit's own.
    QByteArray network = kRecords[1];
    // The last 20 bytes, from offset 104, have no text command and keep the values a new unit
    // starts with, among them three of 60 (3C).
    network.replace(104, 20, hexRecord("00 00 0000 0000 0000 3c000000 3c000000 3c000000"));
    // Skips the 16-byte header and compares the payload alone.
    EXPECT_EQ(unit.receive(frame(1)).mid(16).toHex(), network.toHex());
    EXPECT_EQ(unit.receive(frame(2)), frame(2, kRecords[2]));
    EXPECT_EQ(unit.receive(frame(3)), frame(3, kRecords[3]));
}

// A 64-bit key may travel in record 1 as the ten hexadecimal digits typed; the unit keeps the five
// bytes they stand for. Unset inputs and points read as erased flash.
TEST(VirtualUnitMemory, KeysAndUnsetEntries) {
    VirtualUnit unit;
    QByteArray network = kRecords[1];
    // Byte 51 is the key's type and the 15 bytes after it are the key, padded with zeros. The
    // setting joins the two as the type, a colon and the key's bytes.
    network[51] = 1;
    network.replace(52, 15, QByteArray("0a1B2c3D4e").leftJustified(15, '\0'));
    unit.setRecord(1, network);
    EXPECT_EQ(unit.settings.network.value("WKEY").toHex(),
              (QByteArray("1:") + hexRecord("0a1b2c3d4e")).toHex());
    // Five characters are taken as the five key bytes themselves; only ten hexadecimal digits are
    // converted.
    network.replace(52, 15, QByteArray("k3y!x").leftJustified(15, '\0'));
    unit.setRecord(1, network);
    EXPECT_EQ(unit.settings.network.value("WKEY"), "1:k3y!x");
    // The old key is still in the record's field, but with type 0 it is ignored, and the record
    // reads back with type and key all zero.
    network[51] = 0;
    unit.setRecord(1, network);
    EXPECT_EQ(unit.settings.network.value("WKEY"), "0:");
    EXPECT_EQ(unit.record(1).mid(51, 16), QByteArray(16, '\0'));

    // inputs[2] is the third input, so it occupies bytes 10 to 14 of record 2 and answers to
    // number 3 in the text query.
    unit.settings.inputs[2].clear();
    unit.settings.points[0].clear();
    EXPECT_EQ(unit.record(2).mid(10, 5), QByteArray(5, '\xff'));
    EXPECT_EQ(unit.record(3).left(20), QByteArray(20, '\xff'));
    EXPECT_EQ(unit.receive("GSM_GET_SMS,3$"), "EMPTY");
}

TEST(VirtualUnitFrames, RefusesBadRequestsWithItsOwnErrorReplies) {
    VirtualUnit unit;
    QByteArray badSum = frame(0);
    badSum[4] = 'X'; // in the magic, which only the checksum covers
    // The checksum is worked out again after the change; otherwise the unit would reject the frame
    // for its sum (4) and never look at the header size (2). The field is zeroed first, as the sum
    // is defined over a zero there.
    QByteArray wrongHeader = frame(0);
    wrongHeader[10] = 12;
    wrongHeader[14] = wrongHeader[15] = 0;
    const std::uint16_t sum = static_cast<std::uint16_t>(~VirtualUnit::checksum(wrongHeader));
    wrongHeader[14] = static_cast<char>(sum & 0xFF);
    wrongHeader[15] = static_cast<char>(sum >> 8);
    // index is the number the error reply must carry. The second case is one byte short of record
    // 1's 124.
    const struct {
        const char *name;
        QByteArray request;
        std::uint32_t index;
    } cases[] = {
        {"checksum", badSum, 4},
        {"record of the wrong size", frame(129, QByteArray(123, 'x')), 1},
        {"read with payload", frame(2, "xx"), 1},
        {"header size", wrongHeader, 2},
        {"unknown code", frame(7), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray reply = unit.receive(c.request);
        ASSERT_EQ(reply.size(), 20);
        // An error is a frame with code 192 and a four-byte number, 20 bytes in all.
        EXPECT_EQ(reply, frame(192, le(c.index, 4)));
    }
    // Compared with a new unit: the refused write to record 1 must not have stored even part of
    // its payload.
    EXPECT_EQ(unit.record(1), VirtualUnit().record(1)) << "nothing was stored";
}

TEST(VirtualUnitFrames, NamedFaults) {
    // size is what arrives, while the other numbers are what the header claims. The normal reply
    // is 16 + 124 = 140 bytes with code 1, and each fault departs from that in its own way:
    // WrongLength claims 141, Truncated delivers 70.
    const struct {
        Fault fault;
        int size;
        int code;
        int headerSize;
        int totalLength;
        bool checksumOk;
    } cases[] = {
        {Fault::BadChecksum, 16 + 124, 1, 16, 140, false}, {Fault::WrongLength, 140, 1, 16, 141, true},
        {Fault::WrongHeaderSize, 140, 1, 12, 140, true},   {Fault::WrongCode, 140, 2, 16, 140, true},
        {Fault::ErrorReply, 20, 192, 16, 20, true},        {Fault::Truncated, 70, 1, 16, 140, false},
        {Fault::ExtraBytes, 142, 1, 16, 140, false},       {Fault::NoReply, 0, 0, 0, 0, false},
        {Fault::UnderstatedLength, 140, 1, 16, 16, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        VirtualUnit unit;
        // The fault applies to code 1 and to one occurrence. The last argument is the number an
        // ErrorReply carries, and the other faults are not checked for it.
        unit.setFrameFault(1, c.fault, 1, 3);
        EXPECT_EQ(unit.receive(frame(0)), frame(0, unit.record(0))) << "other codes are untouched";
        const QByteArray reply = unit.receive(frame(1));
        ASSERT_EQ(reply.size(), c.size);
        // NoReply returns nothing, and reading header fields from it would run past the end.
        if (c.size >= 16) {
            EXPECT_EQ(field(reply, 8), c.totalLength);
            EXPECT_EQ(field(reply, 10), c.headerSize);
            EXPECT_EQ(field(reply, 12), c.code);
            // The sum means something only if exactly the claimed bytes arrived. For WrongLength,
            // Truncated, ExtraBytes and UnderstatedLength the sizes differ, so their checksumOk is
            // not looked at.
            if (c.size == c.totalLength) {
                EXPECT_EQ(VirtualUnit::checksum(reply) == 0xFFFF, c.checksumOk);
            }
        }
        if (c.fault == Fault::ErrorReply) {
            EXPECT_EQ(reply.mid(16), le(3, 4));
        }
        EXPECT_EQ(unit.receive(frame(1)).size(), 140) << "the fault was limited to one occurrence";
    }
}

struct Bridges : ::testing::Test {
    VirtualClock clock;
    VirtualD2xx driver{clock};

    QByteArray listed(int index, FT_DWORD kind) {
        char text[FT_LIST_STRING_SIZE];
        std::memset(text, 'x', sizeof text);
        if (driver.FT_ListDevices(reinterpret_cast<void *>(static_cast<std::uintptr_t>(index)), text,
                                  FT_LIST_BY_INDEX | kind) != FT_OK)
            return "(failed)";
        return text;
    }
    FT_DWORD count() {
        FT_DWORD n = 99;
        EXPECT_EQ(driver.FT_ListDevices(&n, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
        return n;
    }
};

TEST_F(Bridges, ListSeveralDevicesAndFollowPlugging) {
    EXPECT_EQ(count(), 0u);
    driver.addDevice("Quorvatex", "12345");
    driver.addDevice("OBSIDIBOX", QByteArray(80, '9'));
    int changes = 0;
    driver.onDeviceChange = [&] { ++changes; };

    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(listed(0, FT_OPEN_BY_DESCRIPTION), "Quorvatex");
    EXPECT_EQ(listed(0, FT_OPEN_BY_SERIAL_NUMBER), "12345");
    EXPECT_EQ(listed(1, FT_OPEN_BY_SERIAL_NUMBER), QByteArray(63, '9')) << "cut to the 64-byte buffer";
    EXPECT_EQ(listed(2, FT_OPEN_BY_DESCRIPTION), "(failed)");

    driver.setPlugged(0, false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(listed(0, FT_OPEN_BY_DESCRIPTION), "OBSIDIBOX");
    driver.setPlugged(0, true);
    EXPECT_EQ(listed(0, FT_OPEN_BY_DESCRIPTION), "Quorvatex");

    driver.failCall("FT_ListDevices:count", FT_IO_ERROR, 1);
    FT_DWORD n = 0;
    EXPECT_EQ(driver.FT_ListDevices(&n, nullptr, FT_LIST_NUMBER_ONLY), FT_IO_ERROR);
    EXPECT_EQ(count(), 2u);
}

TEST_F(Bridges, AnOpenBridgeIsBusyAndAnUnpluggedOneFails) {
    VirtualUnit &unit = driver.addDevice();
    FT_HANDLE first = nullptr, second = nullptr;
    ASSERT_EQ(driver.FT_Open(0, &first), FT_OK);
    EXPECT_NE(driver.FT_Open(0, &second), FT_OK);

    unit.setFault("GDHCP", Fault::Unplugged);
    FT_DWORD written = 0, received = 0;
    char reply[8];
    driver.FT_Write(first, "GDHCP$", 6, &written);
    EXPECT_FALSE(driver.isPlugged(0));
    EXPECT_EQ(driver.FT_Read(first, reply, 8, &received), FT_IO_ERROR);
    EXPECT_EQ(received, 0u);
    EXPECT_EQ(driver.FT_Close(first), FT_OK);
    EXPECT_EQ(driver.FT_Close(first), FT_INVALID_HANDLE);
}

// Counts what a read costs, so the real-clock behaviour is checked without waiting for it.
struct CountingClock final : Clock {
    // Records the wait instead of waiting, so the test can check both how often and how long the
    // driver would have slept.
    void sleep(int ms) override { slept.push_back(ms); }
    std::int64_t now() const override { return 0; }
    std::vector<int> slept;
};

TEST(BridgeTiming, OnlyAShortReadWaitsTheTimeOut) {
    CountingClock clock;
    VirtualD2xx driver(clock);
    driver.addDevice().firmwareVersion = "1.02";
    FT_HANDLE handle = nullptr;
    ASSERT_EQ(driver.FT_Open(0, &handle), FT_OK);
    ASSERT_EQ(driver.FT_SetTimeouts(handle, 500, 500), FT_OK);
    FT_DWORD written = 0, received = 0;
    char reply[16] = {};

    driver.FT_Write(handle, "FL_READ_VERSION$", 16, &written);
    driver.FT_Read(handle, reply, 4, &received);
    EXPECT_EQ(received, 4u);
    EXPECT_TRUE(clock.slept.empty());
    driver.FT_Read(handle, reply, 9, &received);
    EXPECT_EQ(QByteArray(reply, static_cast<int>(received)), "-1.02");
    EXPECT_EQ(clock.slept, std::vector<int>{500});

    driver.FT_Write(handle, "FL_READ_VERSION$", 16, &written);
    driver.FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX);
    driver.FT_Read(handle, reply, 9, &received);
    EXPECT_EQ(received, 0u);
}

} // namespace
