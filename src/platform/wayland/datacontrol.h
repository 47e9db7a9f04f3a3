// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

struct wl_interface;
struct wl_proxy;

namespace brisklet::wayland {

// The clipboard managers' protocols: ext_data_control_v1 (the standard one) and
// zwlr_data_control_unstable_v1 (wlroots, and KWin before 6.5). They differ in their
// names only: the same requests and events, in the same order, with the same
// arguments. Everything below works on either, so the path one takes is the path the
// other takes.
struct DataControlProtocol {
    const char *managerName; // the global the compositor announces
    const wl_interface *manager;
    const wl_interface *device;
    const wl_interface *source;
    const wl_interface *offer;
    std::uint32_t version; // the version bound: the first one with the primary selection
};

const DataControlProtocol &extDataControl();
const DataControlProtocol &wlrDataControl();

// The protocol to use among the compositor's globals, ext first; nullptr when the
// compositor offers neither.
const DataControlProtocol *chooseDataControl(const QStringList &globals);

// Requests.
wl_proxy *createDataSource(wl_proxy *manager, const DataControlProtocol &protocol);
wl_proxy *getDataDevice(wl_proxy *manager, const DataControlProtocol &protocol, wl_proxy *seat);
void setSelection(wl_proxy *device, wl_proxy *source); // a null source empties the clipboard
// The primary selection (what a middle click or xterm's Shift+Insert pastes).
void setPrimarySelection(wl_proxy *device, wl_proxy *source);
void offerFormat(wl_proxy *source, const char *mimeType);
void receive(wl_proxy *offer, const char *mimeType, int fd);
void destroyObject(wl_proxy *object); // manager, device, source or offer: all have "destroy"

// Events, handed to an object of these types (kept as the proxy's user data).
class DeviceEvents {
public:
    virtual ~DeviceEvents() = default;
    virtual void dataOffer(wl_proxy *offer) = 0;
    virtual void selection(wl_proxy *offer) = 0; // null: the clipboard is empty
    virtual void primarySelection(wl_proxy *offer) = 0;
    virtual void finished() = 0;
};
class SourceEvents {
public:
    virtual ~SourceEvents() = default;
    virtual void send(wl_proxy *source, const char *mimeType, int fd) = 0; // the fd is ours to close
    virtual void cancelled(wl_proxy *source) = 0;
};
class OfferEvents {
public:
    virtual ~OfferEvents() = default;
    virtual void offered(wl_proxy *offer, const char *mimeType) = 0;
};

void listenToDevice(wl_proxy *device, DeviceEvents *events);
void listenToSource(wl_proxy *source, SourceEvents *events);
void listenToOffer(wl_proxy *offer, OfferEvents *events);

} // namespace brisklet::wayland
