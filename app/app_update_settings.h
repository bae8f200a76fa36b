#pragma once
// Joins the settings pages to the updates feature: the update row and About
// open the update page, and About learns whether this build updates itself
// from the website.
namespace verdane {

class ContainerWiring;

void updateSettingsWiring(ContainerWiring& wiring);

}  // namespace verdane
