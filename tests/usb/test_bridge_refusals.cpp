// What libusb itself reports when the emulated bridge refuses: the codes a diagnosis of a link that
// cannot be opened builds on.
#include "tests/usb/usb_fixture.h"

#include <cerrno>
#include <libusb.h>

namespace {

// Runs plain libusb calls against a bridge on the emulated bus, with a fresh context for each
// test. A test plugs a bridge, sets what it refuses, then calls open(), which leaves the handle in
// the fixture for the detach and claim calls until TearDown closes it.
class LibusbTest : public UsbTest {
protected:
    void SetUp() override {
        UsbTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it is checked again here;
        // context then stays null.
        if (IsSkipped())
            return;
        ASSERT_EQ(libusb_init(&context), 0);
    }
    void TearDown() override {
        // libusb needs handles closed before their context exits; either is null after a skip or a
        // failed open.
        if (handle)
            libusb_close(handle);
        if (context)
            libusb_exit(context);
        UsbTest::TearDown();
    }

    // The bridge's device as libusb lists it (bus 1, its device number).
    libusb_device *find(EmulatedFt232r &bridge) {
        // The node's last path part is the device number: ".../001/005" gives 5.
        const int number = bridge.devNode().split('/').last().toInt();
        libusb_device **list = nullptr;
        const ssize_t count = libusb_get_device_list(context, &list);
        libusb_device *found = nullptr;
        for (ssize_t i = 0; i < count; ++i)
            if (libusb_get_bus_number(list[i]) == 1 && libusb_get_device_address(list[i]) == number)
                found = libusb_ref_device(list[i]);
        // The 1 drops the list's own references, so the device found lives on by the one taken
        // above, which the caller must release.
        libusb_free_device_list(list, 1);
        return found;
    }
    int open(EmulatedFt232r &bridge) {
        libusb_device *device = find(bridge);
        EXPECT_NE(device, nullptr);
        if (!device)
            return LIBUSB_ERROR_NOT_FOUND;
        const int result = libusb_open(device, &handle);
        // An open handle keeps its own reference, so find()'s can go whether or not the open
        // worked.
        libusb_unref_device(device);
        return result;
    }

    libusb_context *context = nullptr;
    libusb_device_handle *handle = nullptr;
};

TEST_F(LibusbTest, NodeNotAccessibleIsAnAccessError) {
    EmulatedFt232r &bridge = plug();
    bridge.refuseOpen(EACCES);
    EXPECT_EQ(open(bridge), LIBUSB_ERROR_ACCESS);
}

TEST_F(LibusbTest, SerialDriverHoldsTheBridgeUntilDetached) {
    EmulatedFt232r &bridge = plug();
    ASSERT_EQ(open(bridge), 0);
    EXPECT_EQ(libusb_kernel_driver_active(handle, 0), 1);
    EXPECT_EQ(libusb_claim_interface(handle, 0), LIBUSB_ERROR_BUSY);
    EXPECT_EQ(libusb_detach_kernel_driver(handle, 0), 0);
    EXPECT_EQ(libusb_kernel_driver_active(handle, 0), 0);
    EXPECT_FALSE(bridge.kernelDriverBound());
    EXPECT_EQ(libusb_claim_interface(handle, 0), 0);
    EXPECT_TRUE(bridge.interfaceClaimed());
}

TEST_F(LibusbTest, BusyBridgeRefusesTheClaim) {
    EmulatedFt232r &bridge = plug();
    bridge.refuseClaim(EBUSY);
    ASSERT_EQ(open(bridge), 0);
    // With the driver gone, the busy answer below can come only from the refused claim.
    EXPECT_EQ(libusb_detach_kernel_driver(handle, 0), 0);
    EXPECT_EQ(libusb_claim_interface(handle, 0), LIBUSB_ERROR_BUSY);
}

TEST_F(LibusbTest, UndetachableDriverKeepsTheBridge) {
    EmulatedFt232r &bridge = plug();
    bridge.refuseDetach(EPERM);
    ASSERT_EQ(open(bridge), 0);
    EXPECT_NE(libusb_detach_kernel_driver(handle, 0), 0);
    EXPECT_EQ(libusb_kernel_driver_active(handle, 0), 1);
    EXPECT_TRUE(bridge.kernelDriverBound());
    // No claim refusal is set here: the driver still bound is what blocks it.
    EXPECT_EQ(libusb_claim_interface(handle, 0), LIBUSB_ERROR_BUSY);
}

} // namespace
