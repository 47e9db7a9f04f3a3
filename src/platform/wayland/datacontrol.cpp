// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "datacontrol.h"

#include "ext-data-control-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"

#include <wayland-client-core.h>

namespace brisklet::wayland {

// The requests are sent by opcode, the same in both protocols.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE == ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
// Each request below is sent with the ext constant; these asserts make that constant right for wlr
// proxies too.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE == ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_DESTROY == ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION == ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION == ZWLR_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_DESTROY == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
// Every interface's destructor has the same opcode in both: destroyObject relies on it.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_DESTROY == 2 && EXT_DATA_CONTROL_DEVICE_V1_DESTROY == 1 &&
              EXT_DATA_CONTROL_SOURCE_V1_DESTROY == 1 && EXT_DATA_CONTROL_OFFER_V1_DESTROY == 1);

// ext bound at version 1, which already has the primary selection.
const DataControlProtocol &extDataControl()
{
    // A function-local static: built once, on first call.
    static const DataControlProtocol protocol{
        "ext_data_control_manager_v1",         &ext_data_control_manager_v1_interface,
        &ext_data_control_device_v1_interface, &ext_data_control_source_v1_interface,
        &ext_data_control_offer_v1_interface,  1};
    return protocol;
}

const DataControlProtocol &wlrDataControl()
{
    // Version 2: the first with the primary selection, which ext has from its first.
    static const DataControlProtocol protocol{
        "zwlr_data_control_manager_v1",         &zwlr_data_control_manager_v1_interface,
        &zwlr_data_control_device_v1_interface, &zwlr_data_control_source_v1_interface,
        &zwlr_data_control_offer_v1_interface,  2};
    return protocol;
}

const DataControlProtocol *chooseDataControl(const QStringList &globals)
{
    // ext is tried first: when the compositor announces both, ext is chosen.
    for (const DataControlProtocol *protocol : {&extDataControl(), &wlrDataControl()}) {
        if (globals.contains(QLatin1String(protocol->managerName)))
            return protocol;
    }
    return nullptr;
}

wl_proxy *createDataSource(wl_proxy *manager, const DataControlProtocol &protocol)
{
    // The new proxy takes the protocol's source interface and the manager's version; nullptr fills
    // the new_id slot that libwayland allocates.
    return wl_proxy_marshal_flags(manager, EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE, protocol.source,
                                  wl_proxy_get_version(manager), 0, nullptr);
}

wl_proxy *getDataDevice(wl_proxy *manager, const DataControlProtocol &protocol, wl_proxy *seat)
{
    // Arguments in protocol order: the new device's id, then the seat.
    return wl_proxy_marshal_flags(manager, EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE, protocol.device,
                                  wl_proxy_get_version(manager), 0, nullptr, seat);
}

void setSelection(wl_proxy *device, wl_proxy *source)
{
    // No new object is made, so no interface; a null source is sent as a null object.
    wl_proxy_marshal_flags(device, EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION, nullptr, wl_proxy_get_version(device), 0,
                           source);
}

void setPrimarySelection(wl_proxy *device, wl_proxy *source)
{
    wl_proxy_marshal_flags(device, EXT_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION, nullptr,
                           wl_proxy_get_version(device), 0, source);
}

void offerFormat(wl_proxy *source, const char *mimeType)
{
    wl_proxy_marshal_flags(source, EXT_DATA_CONTROL_SOURCE_V1_OFFER, nullptr, wl_proxy_get_version(source), 0,
                           mimeType);
}

void receive(wl_proxy *offer, const char *mimeType, int fd)
{
    // Arguments in protocol order: the MIME type, then the descriptor the source's owner writes
    // into.
    wl_proxy_marshal_flags(offer, EXT_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr, wl_proxy_get_version(offer), 0, mimeType,
                           fd);
}

void destroyObject(wl_proxy *object)
{
    // Managers are told apart by their class name because their destroy opcode is 2 while the
    // device, source and offer use 1.
    const bool manager = qstrcmp(wl_proxy_get_class(object), extDataControl().managerName) == 0 ||
                         qstrcmp(wl_proxy_get_class(object), wlrDataControl().managerName) == 0;
    // WL_MARSHAL_FLAG_DESTROY has libwayland destroy the proxy once the request is sent: `object`
    // must not be used afterwards.
    wl_proxy_marshal_flags(object, manager ? EXT_DATA_CONTROL_MANAGER_V1_DESTROY : EXT_DATA_CONTROL_DEVICE_V1_DESTROY,
                           nullptr, wl_proxy_get_version(object), WL_MARSHAL_FLAG_DESTROY);
}

namespace {

// The listeners, laid out as both protocols' generated ones: one function per event,
// in the protocols' order.
struct DeviceListener {
    // Field order is event order: data_offer, selection, finished, primary_selection; libwayland
    // calls by index.
    void (*dataOffer)(void *data, wl_proxy *device, wl_proxy *offer);
    void (*selection)(void *data, wl_proxy *device, wl_proxy *offer);
    void (*finished)(void *data, wl_proxy *device);
    void (*primarySelection)(void *data, wl_proxy *device, wl_proxy *offer);
};
// Sizes match only when the counts of events match; the order and argument types rest on the
// protocols being the same.
static_assert(sizeof(DeviceListener) == sizeof(ext_data_control_device_v1_listener));
static_assert(sizeof(DeviceListener) == sizeof(zwlr_data_control_device_v1_listener));

struct SourceListener {
    void (*send)(void *data, wl_proxy *source, const char *mimeType, int32_t fd);
    void (*cancelled)(void *data, wl_proxy *source);
};
static_assert(sizeof(SourceListener) == sizeof(ext_data_control_source_v1_listener));
static_assert(sizeof(SourceListener) == sizeof(zwlr_data_control_source_v1_listener));

struct OfferListener {
    void (*offer)(void *data, wl_proxy *offer, const char *mimeType);
};
static_assert(sizeof(OfferListener) == sizeof(ext_data_control_offer_v1_listener));
static_assert(sizeof(OfferListener) == sizeof(zwlr_data_control_offer_v1_listener));

// Each entry casts the proxy's user data back: it must be the DeviceEvents pointer given to
// listenToDevice.
const DeviceListener deviceListener{
    [](void *data, wl_proxy *, wl_proxy *offer) { static_cast<DeviceEvents *>(data)->dataOffer(offer); },
    [](void *data, wl_proxy *, wl_proxy *offer) { static_cast<DeviceEvents *>(data)->selection(offer); },
    [](void *data, wl_proxy *) { static_cast<DeviceEvents *>(data)->finished(); },
    [](void *data, wl_proxy *, wl_proxy *offer) { static_cast<DeviceEvents *>(data)->primarySelection(offer); },
};

const SourceListener sourceListener{
    [](void *data, wl_proxy *source, const char *mimeType, int32_t fd) {
        // The descriptor is passed on as it is; the handler owns it from here.
        static_cast<SourceEvents *>(data)->send(source, mimeType, fd);
    },
    [](void *data, wl_proxy *source) { static_cast<SourceEvents *>(data)->cancelled(source); },
};

const OfferListener offerListener{
    [](void *data, wl_proxy *offer, const char *mimeType) {
        static_cast<OfferEvents *>(data)->offered(offer, mimeType);
    },
};

} // namespace

void listenToDevice(wl_proxy *device, DeviceEvents *events)
{
    // libwayland keeps this pointer for the proxy's life, which is why the listeners are static
    // objects.
    wl_proxy_add_listener(device, reinterpret_cast<void (**)(void)>(const_cast<DeviceListener *>(&deviceListener)),
                          events);
}

void listenToSource(wl_proxy *source, SourceEvents *events)
{
    // The user data must be a SourceEvents object that outlives the source proxy.
    wl_proxy_add_listener(source, reinterpret_cast<void (**)(void)>(const_cast<SourceListener *>(&sourceListener)),
                          events);
}

void listenToOffer(wl_proxy *offer, OfferEvents *events)
{
    // Each MIME type the offer announces reaches `events` through offered.
    wl_proxy_add_listener(offer, reinterpret_cast<void (**)(void)>(const_cast<OfferListener *>(&offerListener)),
                          events);
}

} // namespace brisklet::wayland
