/*
 * Passes the customer's one column of its own, note, to addressFields.
 */
#include "models/customer.h"

#include "models/address_fields.h"

const RecordFields<Customer> &Customer::fields()
{
    static const RecordFields<Customer> list = addressFields<Customer>({
        {"note", &Customer::note},
    });
    return list;
}
