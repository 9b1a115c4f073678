function value = cfs_var_value (h, varNo, kind, section, type, sz)
  % The value of one variable, read by the type and size that the file
  % describes it with; [] for a type that holds no value.
  if (type == 7)
    value = tolvexan ('cfsGetVarVal', h, varNo, kind, section, 7, max (sz, 0));
  elseif (~ isempty (cfs_types (type)))
    value = tolvexan ('cfsGetVarVal', h, varNo, kind, section, type);
  else
    value = [];
  end
end
