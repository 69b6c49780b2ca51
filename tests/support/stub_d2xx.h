#pragma once

#include "device/d2xx.h"

// A bridge that takes every call and setting: it opens as itself, swallows what is written and has
// nothing to read. Test drivers override only the calls they are about.
class StubD2xx : public D2xx {
public:
    FT_STATUS FT_ListDevices(void *, void *, FT_DWORD) override { return FT_OK; }
    FT_STATUS FT_Open(int, FT_HANDLE *handle) override {
        *handle = this;
        return FT_OK;
    }
    FT_STATUS FT_OpenEx(void *, FT_DWORD, FT_HANDLE *handle) override {
        *handle = this;
        return FT_OK;
    }
    FT_STATUS FT_SetDivisor(FT_HANDLE, std::uint16_t) override { return FT_OK; }
    FT_STATUS FT_SetTimeouts(FT_HANDLE, FT_DWORD, FT_DWORD) override { return FT_OK; }
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE, std::uint8_t, std::uint8_t, std::uint8_t) override {
        return FT_OK;
    }
    FT_STATUS FT_SetFlowControl(FT_HANDLE, std::uint16_t, std::uint8_t, std::uint8_t) override {
        return FT_OK;
    }
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE, std::uint8_t) override { return FT_OK; }
    FT_STATUS FT_Purge(FT_HANDLE, FT_DWORD) override { return FT_OK; }
    FT_STATUS FT_Write(FT_HANDLE, const void *, FT_DWORD length, FT_DWORD *written) override {
        *written = length;
        return FT_OK;
    }
    FT_STATUS FT_Read(FT_HANDLE, void *, FT_DWORD, FT_DWORD *received) override {
        *received = 0;
        return FT_OK;
    }
    FT_STATUS FT_ResetDevice(FT_HANDLE) override { return FT_OK; }
    FT_STATUS FT_Close(FT_HANDLE) override { return FT_OK; }
};
